import { useEffect, useState } from "react";
import { CloseIcon } from "../controls/icons";
import { ResizableDialogBox } from "../dialog/ResizableDialogBox";
import { AboutSection } from "./AboutSection";
import { GeneralSection } from "./GeneralSection";
import { MeasuresSection } from "./MeasuresSection";
import { sectionList, type SectionId } from "./sections";
import { UpdatesSection } from "./UpdatesSection";

const sectionContent: Record<SectionId, () => React.JSX.Element> = {
  general: GeneralSection,
  measures: MeasuresSection,
  updates: UpdatesSection,
  about: AboutSection,
};

// 85 % of the window's height up to 720 px, the full width up to 768 px.
const initialSize = { height: "min(85vh, 720px)", width: "min(100%, 768px)" };

/** The modal settings dialog; only its close button closes it. */
export function SettingsDialog({
  open,
  onClose,
  initialSection = "general",
}: {
  open: boolean;
  onClose: () => void;
  initialSection?: SectionId;
}) {
  const [section, setSection] = useState<SectionId>(initialSection);

  useEffect(() => {
    if (open) setSection(initialSection);
  }, [open, initialSection]);

  const Content = sectionContent[section];
  const label = sectionList.find((entry) => entry.id === section)?.label;
  return (
    <ResizableDialogBox label="Settings" open={open} minWidth={640} minHeight={480} initialSize={initialSize}>
      <nav className="flex w-40 shrink-0 flex-col gap-1 border-r border-edge p-3">
        <h2 className="mb-2 px-1 text-sm font-semibold text-ink-bright">Settings</h2>
        {sectionList.map((entry) => (
          <button
            key={entry.id}
            type="button"
            className={`${entry.id === section ? "btn-active" : "btn-ghost"} w-full justify-start`}
            onClick={() => setSection(entry.id)}
          >
            {entry.label}
          </button>
        ))}
      </nav>
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex items-center justify-between px-4 py-3">
          <h3 className="text-sm font-semibold text-ink-bright">{label}</h3>
          <button type="button" className="btn-ghost !px-2" aria-label="Close" title="Close" onClick={onClose}>
            <CloseIcon />
          </button>
        </header>
        <Content />
      </div>
    </ResizableDialogBox>
  );
}
