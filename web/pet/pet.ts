import { invoke } from "../shared/event";
import { getCurrentWindow } from "../shared/window";

interface PetConfig {
  clickCapture: boolean;
  spritesheet: string | null;
  english: boolean;
}

const sprite = document.getElementById("sprite")!;
sprite.dataset.window = getCurrentWindow().label;

invoke<PetConfig>("pet_config").then(
  (config) => {
    sprite.dataset.state = "ready";
    sprite.textContent = config.english ? "Tessary Pet" : "Tessary 桌面宠物";
  },
  (error: string) => {
    sprite.dataset.state = "failed";
    sprite.textContent = error;
  },
);
