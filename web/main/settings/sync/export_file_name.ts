// The file name the export proposes.

function two_digits(n: number): string {
  return String(n).padStart(2, "0");
}

/** "Tessary-" and the date in UTC as YYYYMMDD, then ".zip". */
export function export_file_name(now: Date): string {
  const date = `${now.getUTCFullYear()}${two_digits(now.getUTCMonth() + 1)}${two_digits(now.getUTCDate())}`;
  return `Tessary-${date}.zip`;
}
