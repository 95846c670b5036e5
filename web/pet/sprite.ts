// The sprite sheet's layout: 8 columns by 9 rows of equal frames, one animation state a row, each
// row using its first frames from the left.

export type PetState =
  | "idle"
  | "runRight"
  | "runLeft"
  | "waving"
  | "jumping"
  | "failed"
  | "waiting"
  | "running"
  | "review";

export const sheet_columns = 8;
export const sheet_rows = 9;

export const sprite_rows: Record<PetState, { row: number; frames: number }> = {
  idle: { row: 0, frames: 6 },
  runRight: { row: 1, frames: 8 },
  runLeft: { row: 2, frames: 8 },
  waving: { row: 3, frames: 4 },
  jumping: { row: 4, frames: 5 },
  failed: { row: 5, frames: 7 },
  waiting: { row: 6, frames: 6 },
  running: { row: 7, frames: 6 },
  review: { row: 8, frames: 6 },
};

/** The background position that shows one cell of a sheet scaled to 800 % by 900 %. */
export function frame_position(state: PetState, column: number): string {
  const x = (column * 100) / (sheet_columns - 1);
  const y = (sprite_rows[state].row * 100) / (sheet_rows - 1);
  return `${x}% ${y}%`;
}
