// The sections of the settings dialog, in display order.

export const sectionList = [
  { id: "general", label: "General" },
  { id: "measures", label: "Measures" },
  { id: "updates", label: "Updates" },
  { id: "about", label: "About" },
] as const;

export type SectionId = (typeof sectionList)[number]["id"];
