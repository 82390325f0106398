import { majorMinor } from "../lib/format";
import { openExternal } from "../shell/openExternal";
import { useAppInfo } from "../stores/appInfo";
import { ExternalLinkIcon } from "./settingsIcons";

// The product's source repository on the maker's forge, beside the release feed.
const repositoryUrl = "https://forge.korvan.io/korvan/KorvanQX";

/** The brand, the build's identity and the way to the source repository. */
export function AboutSection() {
  const info = useAppInfo((state) => state.info);
  const facts: [string, string | undefined][] = [
    ["Version", info ? majorMinor(info.version) : undefined],
    ["Commit", info?.commit],
    ["Identifier", info?.identifier],
  ];
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 pb-4 text-sm">
      <div>
        <p className="text-base font-semibold text-ink-bright">
          Korvan<span className="text-brand-soft">QX</span>
        </p>
        <p className="text-ink-dim">Real-time industrial data monitoring.</p>
      </div>
      <dl className="grid grid-cols-[96px_1fr] gap-y-1">
        {facts.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-ink-faint">{label}</dt>
            <dd className="font-mono text-ink">{value ?? "…"}</dd>
          </div>
        ))}
      </dl>
      <button type="button" className="btn-ghost self-start" onClick={() => openExternal(repositoryUrl)}>
        <ExternalLinkIcon /> Repository
      </button>
    </div>
  );
}
