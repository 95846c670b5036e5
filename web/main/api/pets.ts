// The pet picker's commands: the installed pets, importing a pet pack, deleting a pet.
import { invoke } from "../../shared/event";
import type { PetInfo } from "./pet_types";

export function list_pets_call(): Promise<PetInfo[]> {
  return invoke<PetInfo[]>("list_pets");
}

/** Installs the pet pack at path; resolves with the installed pet. */
export function import_pet_call(path: string): Promise<PetInfo> {
  return invoke<PetInfo>("import_pet", { path });
}

export function delete_pet_call(reference: string): Promise<null> {
  return invoke<null>("delete_pet", { reference });
}
