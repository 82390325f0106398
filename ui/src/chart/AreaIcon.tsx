import type { ChartArea } from "../api/types";
import { Glyph } from "../controls/icons";

/** The glyph of a graph variable's chart area: stacked bars for its own row, an axis with a line for the overview. */
export function AreaIcon({ area }: { area: ChartArea | undefined }) {
  return (
    <Glyph size={16}>
      {area === "perRow" ? (
        <>
          <rect x="3" y="4" width="18" height="4" rx="1" />
          <rect x="3" y="10" width="18" height="4" rx="1" />
          <rect x="3" y="16" width="18" height="4" rx="1" />
        </>
      ) : (
        <>
          <path d="M3 3v18h18" />
          <path d="m7 16 4-5 3 3 6-7" />
        </>
      )}
    </Glyph>
  );
}
