// The pets the user can choose, as the back end lists them.

export interface PetInfo {
  /** "builtin:…" or "local:" and the pet's id. */
  reference: string;
  displayName: string;
  description: string;
  creator: string;
  sourceLabel: string;
  frameWidth: number;
  frameHeight: number;
  builtIn: boolean;
  canDelete: boolean;
}
