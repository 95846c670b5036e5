// The pet window's page: the animated pet, its badge, menu, dragging and drops.
import "./pet.css";
import { trimFontLists } from "../shared/font_lists";
import { start_pet_page } from "./pet_page";

trimFontLists(["--font-body"]);
start_pet_page();
