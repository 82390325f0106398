import type { UpdateStatus } from "../api/types";
import { DownloadIcon } from "../controls/icons";
import { majorMinor } from "../lib/format";
import { isWebAddress, openExternal } from "../shell/openExternal";
import { ExternalLinkIcon } from "./settingsIcons";

// A link the program would refuse to open is not offered.
const webLinkOrNull = (url: string | null) => (url !== null && isWebAddress(url) ? url : null);

/** A newer release: its name, its notes as plain text, and the links the feed gave. */
export function UpdateBox({ status }: { status: UpdateStatus }) {
  const download = webLinkOrNull(status.downloadUrl);
  const releasePage = webLinkOrNull(status.releaseUrl);
  return (
    <div className="flex flex-col gap-2 rounded-md border border-brand/40 bg-brand/10 p-3 text-sm text-ink">
      <p>
        Version {majorMinor(status.latestVersion ?? "")} is available (you have {majorMinor(status.currentVersion)}).
      </p>
      {status.releaseName && <p className="text-xs text-ink-dim">{status.releaseName}</p>}
      {status.notes && (
        <pre className="max-h-40 overflow-y-auto font-sans text-xs whitespace-pre-wrap text-ink-soft">
          {status.notes}
        </pre>
      )}
      <div className="flex gap-2">
        {download && (
          <button type="button" className="btn-start" onClick={() => openExternal(download)}>
            <DownloadIcon /> Download
          </button>
        )}
        {releasePage && (
          <button type="button" className="btn-ghost" onClick={() => openExternal(releasePage)}>
            <ExternalLinkIcon /> Release page
          </button>
        )}
      </div>
      <p className="text-xs text-ink-dim">Install the downloaded package to finish the update, then restart the app.</p>
    </div>
  );
}
