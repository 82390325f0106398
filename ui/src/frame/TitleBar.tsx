import { mergeClasses } from "../lib/classNames";
import { majorMinor } from "../lib/format";
import { appWindow } from "../shell";
import { useAppInfo } from "../stores/appInfo";
import { CrossIcon, GearIcon, MinimizeIcon, SidebarIcon } from "./TitleBarIcons";

export interface TitleBarProps {
  onSettings: () => void;
  updateAvailable: boolean;
  sidebarVisible: boolean;
  onToggleSidebar: () => void;
}

const barButton = "flex h-full w-11 shrink-0 items-center justify-center text-ink-soft hover:bg-edge";

/**
 * The window's own title bar: the bar, the brand and the spacer move the window when
 * pressed themselves (the shell's drag regions), and a double press maximises it.
 */
export function TitleBar({ onSettings, updateAvailable, sidebarVisible, onToggleSidebar }: TitleBarProps) {
  const version = useAppInfo((state) => state.info?.version);
  return (
    <div
      data-drag-region
      className="relative flex h-9 shrink-0 items-center rounded-md border border-edge bg-panel select-none"
    >
      <button
        type="button"
        className={mergeClasses(barButton, sidebarVisible ? "text-ink-bright" : "text-ink-faint")}
        aria-label={sidebarVisible ? "Hide sidebar" : "Show sidebar"}
        title={sidebarVisible ? "Hide the left sidebar" : "Show the left sidebar"}
        onClick={onToggleSidebar}
      >
        <SidebarIcon />
      </button>
      <button
        type="button"
        className={`relative ${barButton}`}
        aria-label="Settings"
        title={updateAvailable ? "Settings — update available" : "Settings"}
        onClick={onSettings}
      >
        <GearIcon />
        {updateAvailable && (
          <span
            className="absolute top-2 right-2 h-2 w-2 rounded-full bg-amber-400 ring-2 ring-panel"
            title="Update available"
          />
        )}
      </button>
      <div data-drag-region className="h-full flex-1" />
      <div
        data-drag-region
        className="absolute inset-y-0 left-1/2 flex -translate-x-1/2 items-center gap-1.5 text-base font-bold tracking-wide text-ink-bright"
      >
        <span>
          Korvan<span className="text-brand-soft">QX</span>
        </span>
        {version && <span className="text-xs font-normal text-ink-faint">v{majorMinor(version)}</span>}
      </div>
      <button
        type="button"
        className={barButton}
        aria-label="Minimize"
        title="Minimize"
        onClick={() => void appWindow.minimize().catch(() => {})}
      >
        <MinimizeIcon />
      </button>
      <button
        type="button"
        className={mergeClasses(barButton, "rounded-r-md hover:bg-rose-600 hover:text-white")}
        aria-label="Close"
        title="Close"
        onClick={() => void appWindow.close().catch(() => {})}
      >
        <CrossIcon />
      </button>
    </div>
  );
}
