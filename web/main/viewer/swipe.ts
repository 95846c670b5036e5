// How far a finger must travel on the media area before it swipes, steps or leaves photo mode.

/** The finger drags the gallery once it has moved more than 8 px, mostly sideways. */
export function is_swipe_drag(dx: number, dy: number): boolean {
  return Math.abs(dx) > 8 && Math.abs(dx) > Math.abs(dy);
}

export type SwipeOutcome = "next" | "previous" | "leave-photo-mode" | null;

/**
 * What a lifted finger did, from its distance to where it started: more than 45 px sideways steps
 * (leftwards to the next item); else, in photo mode, more than 80 px downwards leaves it.
 */
export function swipe_outcome(dx: number, dy: number, photo_mode: boolean): SwipeOutcome {
  if (Math.abs(dx) > 45 && Math.abs(dx) > Math.abs(dy)) return dx < 0 ? "next" : "previous";
  if (photo_mode && dy > 80) return "leave-photo-mode";
  return null;
}
