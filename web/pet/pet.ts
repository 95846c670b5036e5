// The pet window's page: the animated pet, its badge, menu, dragging and drops.
import "./pet.css";
import { start_pet_page } from "./pet_page";

start_pet_page();
