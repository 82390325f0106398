// Files on disk, for the tests that compare the page with what the core writes. The page's
// own types know nothing of Node, which runs the tests; this is all they take from it.
interface NodeFs {
  existsSync(path: string | URL): boolean;
  readFileSync(path: string | URL): Uint8Array;
}

/** The file's bytes, or undefined when there is no such file. */
export async function readFileBytes(path: string | URL): Promise<Uint8Array | undefined> {
  const moduleName = "node:fs";
  const fs = (await import(/* @vite-ignore */ moduleName)) as NodeFs;
  // A copy, as a plain Uint8Array rather than Node's Buffer.
  return fs.existsSync(path) ? new Uint8Array(fs.readFileSync(path)) : undefined;
}
