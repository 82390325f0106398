// Addresses from the release feed come from outside: only web pages are opened.

/** The address when it is an http or https URL, else null. */
export function webLink(address: string | null): string | null {
  if (address === null) return null;
  try {
    const { protocol } = new URL(address);
    return protocol === "http:" || protocol === "https:" ? address : null;
  } catch {
    return null;
  }
}
