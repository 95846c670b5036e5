// The bundler's module glob, as the section registry uses it.
interface ImportMeta {
  glob<T = unknown>(pattern: string | string[], options: { eager: true }): Record<string, T>;
}
