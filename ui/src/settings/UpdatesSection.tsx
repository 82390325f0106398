import { majorMinor } from "../lib/format";
import { useUpdateStatus } from "../stores/updateStatus";
import { RefreshIcon } from "./settingsIcons";
import { UpdateBox } from "./UpdateBox";

/** The result of the release check and the way to run it again. */
export function UpdatesSection() {
  const status = useUpdateStatus((state) => state.status);
  const checking = useUpdateStatus((state) => state.checking);
  const current = status ? majorMinor(status.currentVersion) : "…";
  const clean = status !== null && status.error === null;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-4 pb-4 text-sm">
      <div className="flex items-center justify-between">
        <span className="text-ink">
          Current version: <span className="font-mono">{current}</span>
        </span>
        <button
          type="button"
          className="btn-ghost"
          disabled={checking}
          onClick={() => void useUpdateStatus.getState().check()}
        >
          <RefreshIcon /> {checking ? "Checking…" : "Check for updates"}
        </button>
      </div>
      {checking && status === null && <p className="text-xs text-ink-faint">Checking for updates…</p>}
      {status?.error != null && (
        <p className="rounded-md border border-amber-400/40 bg-amber-400/10 p-2 text-xs text-amber-300">
          Update check failed: {status.error}
        </p>
      )}
      {clean && status.latestVersion === null && (
        <p className="text-ink-soft">No releases have been published yet — you are on {current}.</p>
      )}
      {clean && status.latestVersion !== null && !status.updateAvailable && (
        <p className="text-emerald-400">You are up to date ({majorMinor(status.latestVersion)}).</p>
      )}
      {status?.updateAvailable && <UpdateBox status={status} />}
    </div>
  );
}
