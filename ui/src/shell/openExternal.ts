import { openUrl } from "./index";

// Links such as a release's address come from outside; only web addresses are
// handed to the desktop, never a file, a scheme handler or a command.
const webSchemes = new Set(["http:", "https:"]);

export function isWebAddress(url: string): boolean {
  try {
    return webSchemes.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

/** Opens a web address with the desktop's default application; anything else is ignored. Not waited for. */
export function openExternal(url: string): void {
  if (!isWebAddress(url)) return;
  openUrl(url).catch(() => {});
}
