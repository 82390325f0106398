import { useSettings } from "../stores/settings";
import { AccentSwatches } from "./AccentSwatches";
import { SettingCard } from "./SettingCard";
import { SettingCheckbox } from "./SettingCheckbox";

/** Folding of the project list, the OPC UA browser location and the accent colour. */
export function GeneralSection() {
  const autoFold = useSettings((state) => state.autoFoldProjects);
  const retainLocation = useSettings((state) => state.retainOpcUaLocation);
  const settings = useSettings.getState();
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 pb-4">
      <SettingCard help="When you select a project, the Projects list collapses so its traces are revealed directly instead of sharing the sidebar with the project entries. At startup the list also begins folded whenever a project is loaded, keeping the trace list in view from the moment the app opens. Disable to keep the Projects list expanded at all times.">
        <SettingCheckbox
          label="Auto-fold the project list"
          checked={autoFold}
          onChange={(value) => void settings.setAutoFoldProjects(value)}
        />
      </SettingCard>
      <SettingCard help="Remember where you last browsed in the OPC UA node browser, per endpoint. The next time you open the browser for the same endpoint it reopens at that position instead of the root node, saving you from re-navigating the address space. Disable to always start browsing from the root node.">
        <SettingCheckbox
          label="Retain OPC UA browser location"
          checked={retainLocation}
          onChange={(value) => void settings.setRetainOpcUaLocation(value)}
        />
      </SettingCard>
      <SettingCard help="Each option is a full dark palette — surfaces, borders, text and highlights are all tinted toward its hue. The last swatch picks any custom color; the whole set is derived from it.">
        <div className="flex items-center justify-between">
          <span className="text-sm text-ink">Accent color</span>
          <AccentSwatches />
        </div>
      </SettingCard>
    </div>
  );
}
