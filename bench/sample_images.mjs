// Small real JPEGs of different shapes for page benchmarks and end-to-end tests: a gradient with a
// sun and hills, written as PPM and encoded by cjpeg (libjpeg-turbo-progs).
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

export const sample_shapes = [
  ["portrait", 600, 800],
  ["landscape", 800, 600],
  ["square", 600, 600],
  ["tall", 480, 900],
];

function ppm(width, height, hue) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`);
  const pixels = Buffer.alloc(width * height * 3);
  const [r0, g0, b0] = hue;
  for (let y = 0; y < height; y++) {
    const hill = height * (0.7 + 0.08 * Math.sin(y / 40));
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      const sky = y / height;
      const sun = Math.hypot(x - width * 0.7, y - height * 0.25) < width * 0.1;
      const ground = y > height * 0.7 + 0.1 * height * Math.sin(x / 60);
      let px = [r0 + 60 * sky, g0 + 40 * sky, b0 - 40 * sky];
      if (sun) px = [255, 214, 90];
      else if (ground) px = [70 + (x % 30), 150 - (hill % 30), 90];
      pixels[i] = Math.max(0, Math.min(255, px[0]));
      pixels[i + 1] = Math.max(0, Math.min(255, px[1]));
      pixels[i + 2] = Math.max(0, Math.min(255, px[2]));
    }
  }
  return Buffer.concat([header, pixels]);
}

const hues = [
  [120, 170, 230],
  [230, 150, 120],
  [150, 120, 210],
  [110, 190, 180],
];

/** Writes one JPEG per shape into `folder`; gives their paths. */
export function write_sample_jpegs(folder) {
  return sample_shapes.map(([name, width, height], k) => {
    const path = join(folder, `${name}.jpg`);
    writeFileSync(path, execFileSync("cjpeg", ["-quality", "80"], { input: ppm(width, height, hues[k]) }));
    return path;
  });
}
