import { useEffect, useState } from "react";
import { CloseIcon } from "../controls/icons";
import { useResizableDialog } from "../controls/useResizableDialog";
import { DialogResizeGrip } from "../dialog/DialogResizeGrip";
import { ModalBackdrop } from "../dialog/ModalBackdrop";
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
  const box = useResizableDialog(640, 480, open);

  useEffect(() => {
    if (open) setSection(initialSection);
  }, [open, initialSection]);

  if (!open) return null;
  const Content = sectionContent[section];
  const label = sectionList.find((entry) => entry.id === section)?.label;
  return (
    <ModalBackdrop level={50}>
      <div
        ref={box.ref}
        role="dialog"
        aria-modal="true"
        aria-label="Settings"
        className={`relative flex overflow-hidden rounded-lg border border-edge-strong bg-panel shadow-2xl ${
          box.sized ? "" : "h-[85vh] max-h-[720px] w-full max-w-3xl"
        }`}
        style={box.style}
      >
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
        <DialogResizeGrip onPointerDown={box.onGripPointerDown} />
      </div>
    </ModalBackdrop>
  );
}
