// A PNG imported by a page script gives the URL of the built file.
declare module "*.png" {
  const url: string;
  export default url;
}
