// The page's icon set: inline glyphs on a 24-unit view box, drawn in the current text colour.
import type { ReactNode } from "react";
import { mergeClasses } from "../lib/classNames";

export interface IconProps {
  size?: number;
  className?: string;
  strokeWidth?: number;
}

interface GlyphProps extends IconProps {
  children: ReactNode;
  filled?: boolean;
  viewBox?: string;
  roundCaps?: boolean;
}

/** One glyph of the set; the icon files of single views draw theirs with it too. */
export function Glyph({
  size = 14,
  className,
  strokeWidth = 2,
  children,
  filled = false,
  viewBox = "0 0 24 24",
  roundCaps = true,
}: GlyphProps) {
  const caps = roundCaps ? "round" : undefined;
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox={viewBox}
      fill={filled ? "currentColor" : "none"}
      stroke={filled ? "none" : "currentColor"}
      strokeWidth={filled ? undefined : strokeWidth}
      strokeLinecap={filled ? undefined : caps}
      strokeLinejoin={filled ? undefined : caps}
      className={className}
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

/** Points down when open, right when folded. */
export function ChevronIcon({ open, className = "" }: { open: boolean; className?: string }) {
  return (
    <Glyph
      size={11}
      strokeWidth={2.5}
      className={mergeClasses("transition-transform", !open && "-rotate-90", className)}
    >
      <path d="m6 9 6 6 6-6" />
    </Glyph>
  );
}

export const PlayIcon = (props: IconProps) => (
  <Glyph {...props} filled>
    <path d="M7 4.5v15a1 1 0 0 0 1.5.86l12.5-7.5a1 1 0 0 0 0-1.72L8.5 3.64A1 1 0 0 0 7 4.5z" />
  </Glyph>
);

export const StopIcon = (props: IconProps) => (
  <Glyph {...props} filled>
    <rect x="5" y="5" width="14" height="14" rx="2" />
  </Glyph>
);

export const BroomIcon = (props: IconProps) => (
  <Glyph {...props} filled viewBox="0 0 256 256">
    <path d="M235.5 20.5a12 12 0 0 0-17 0l-75.3 75.3-11.7-11.7a28 28 0 0 0-39.6 0l-76.7 76.7a12 12 0 0 0 0 17l72 72a12 12 0 0 0 17 0l76.7-76.7a28 28 0 0 0 0-39.6l-11.7-11.7 75.3-75.3a12 12 0 0 0 1-17zM100.5 224.5 31.5 155.5l16.5-16.5 69 69zm34-34-69-69 43-43a4 4 0 0 1 5.6 0l63.4 63.4a4 4 0 0 1 0 5.6z" />
  </Glyph>
);

export const CloseIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M18 6 6 18M6 6l12 12" />
  </Glyph>
);

export const CheckIcon = ({ strokeWidth = 2.5, ...props }: IconProps) => (
  <Glyph {...props} strokeWidth={strokeWidth}>
    <path d="M20 6 9 17l-5-5" />
  </Glyph>
);

export const PlusIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M12 5v14M5 12h14" />
  </Glyph>
);

export const TrashIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M3 6h18M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2M19 6l-1 14a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2L5 6M10 11v6M14 11v6" />
  </Glyph>
);

export const CopyIcon = (props: IconProps) => (
  <Glyph {...props}>
    <rect x="9" y="9" width="13" height="13" rx="2" />
    <path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1" />
  </Glyph>
);

export const SearchIcon = (props: IconProps) => (
  <Glyph {...props}>
    <circle cx="11" cy="11" r="7" />
    <path d="m21 21-4.35-4.35" />
  </Glyph>
);

export const DownloadIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4M7 10l5 5 5-5M12 15V3" />
  </Glyph>
);

export const UploadIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4M17 8l-5-5-5 5M12 3v12" />
  </Glyph>
);

export const GridIcon = (props: IconProps) => (
  <Glyph {...props}>
    <rect x="3" y="3" width="18" height="18" rx="2" />
    <path d="M3 9h18M3 15h18M9 3v18M15 3v18" />
  </Glyph>
);

export const MinIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M12 3v13M7 11l5 5 5-5M4 21h16" />
  </Glyph>
);

export const MaxIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M12 21V8M7 13l5-5 5 5M4 3h16" />
  </Glyph>
);

export const WarningIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0zM12 9v4M12 17h.01" />
  </Glyph>
);

export const CriticalIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M7.86 2h8.28L22 7.86v8.28L16.14 22H7.86L2 16.14V7.86L7.86 2zM12 8v4M12 16h.01" />
  </Glyph>
);

export const TagIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M20.59 13.41 13.42 20.58a2 2 0 0 1-2.83 0L2 12V2h10l8.59 8.59a2 2 0 0 1 0 2.82z" />
    <circle cx="7" cy="7" r="1.5" />
  </Glyph>
);

export const LinkIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M10 13a5 5 0 0 0 7.54.54l3-3a5 5 0 0 0-7.07-7.07l-1.72 1.71" />
    <path d="M14 11a5 5 0 0 0-7.54-.54l-3 3a5 5 0 0 0 7.07 7.07l1.71-1.71" />
  </Glyph>
);

export const RulerIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M21.3 8.7 8.7 21.3a1 1 0 0 1-1.4 0l-4.6-4.6a1 1 0 0 1 0-1.4L15.3 2.7a1 1 0 0 1 1.4 0l4.6 4.6a1 1 0 0 1 0 1.4zM7.5 10.5l2 2M10.5 7.5l2 2M13.5 4.5l2 2M4.5 13.5l2 2" />
  </Glyph>
);

export const ActivityIcon = (props: IconProps) => (
  <Glyph {...props}>
    <path d="M22 12h-4l-3 9L9 3l-3 9H2" />
  </Glyph>
);

/** Fixed at 12 px, drawn with square ends. */
export const PencilIcon = ({ className }: { className?: string }) => (
  <Glyph size={12} strokeWidth={2} className={className} roundCaps={false}>
    <path d="M17 3a2.83 2.83 0 1 1 4 4L7.5 20.5 2 22l1.5-5.5L17 3z" />
  </Glyph>
);
