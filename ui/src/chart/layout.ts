// Where the overview grid and the row grids sit in the chart element.

export const gridTop = 28;
// The slider (26 px high, 8 px above the bottom) plus the last grid's time labels above it.
export const sliderReserve = 60;
export const minUsableHeight = 120;
export const gridGap = 16;
export const gridLeft = 112;
export const gridRight = 24;
const minRowHeight = 36;
const maxRowHeightBesideOverview = 110;
const minOverviewHeightBesideRows = 64;

export interface GridLayout {
  showOverview: boolean;
  overview: { top: number; height: number };
  rows: number[];
  rowH: number;
  gridOffset: number;
}

/** The layout for a chart `height` px high with `rowCount` row variables and `overviewCount` overview variables. */
export function layoutGrids(height: number, rowCount: number, overviewCount: number): GridLayout {
  const usable = Math.max(height - gridTop - sliderReserve, minUsableHeight);
  const rowTops = (first: number, rowH: number) =>
    Array.from({ length: rowCount }, (_, i) => first + i * (rowH + gridGap));

  if (rowCount === 0) {
    return { showOverview: true, overview: { top: gridTop, height: usable }, rows: [], rowH: 0, gridOffset: 1 };
  }
  if (overviewCount === 0) {
    const rowH = Math.max(minRowHeight, Math.floor((usable - (rowCount - 1) * gridGap) / rowCount));
    return {
      showOverview: false,
      overview: { top: gridTop, height: 0 },
      rows: rowTops(gridTop, rowH),
      rowH,
      gridOffset: 0,
    };
  }
  const rowH = Math.max(minRowHeight, Math.min(maxRowHeightBesideOverview, Math.floor((usable * 0.55) / rowCount)));
  const rowsHeight = rowCount * rowH + (rowCount - 1) * gridGap;
  const overviewHeight = Math.max(usable - rowsHeight - gridGap, minOverviewHeightBesideRows);
  return {
    showOverview: true,
    overview: { top: gridTop, height: overviewHeight },
    rows: rowTops(gridTop + overviewHeight + gridGap, rowH),
    rowH,
    gridOffset: 1,
  };
}

/** The index of the grid whose band holds the vertical position `y`, or null between and outside the grids. */
export function gridIndexAt(y: number, layout: GridLayout): number | null {
  const { overview, showOverview, rows, rowH, gridOffset } = layout;
  if (showOverview && y >= overview.top && y <= overview.top + overview.height) return 0;
  const row = rows.findIndex((top) => y >= top && y <= top + rowH);
  return row < 0 ? null : gridOffset + row;
}
