// A WebP imported by a page script gives the URL of the built file.
declare module "*.webp" {
  const url: string;
  export default url;
}
