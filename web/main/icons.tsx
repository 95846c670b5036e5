// The program's icon names, each bound to one outline glyph, and the component that draws them.
import {
  AppWindow,
  Aperture,
  Archive,
  ArrowRight,
  CalendarDays,
  CalendarRange,
  ChartColumn,
  ChevronDown,
  ChevronRight,
  CircleCheck,
  ClipboardList,
  Cloud,
  Copy,
  Database,
  Download,
  Ellipsis,
  ExternalLink,
  FileCodeCorner,
  Folder,
  Hash,
  Heart,
  House,
  Image,
  Images,
  Info,
  KeyRound,
  Keyboard,
  Languages,
  LayoutGrid,
  Link,
  LoaderCircle,
  MessageCircle,
  Monitor,
  Moon,
  NotebookPen,
  Palette,
  Plus,
  RefreshCw,
  Search,
  Settings,
  ShieldCheck,
  Sparkles,
  Star,
  Sun,
  Tag,
  Trash,
  TriangleExclamationPoint,
  Upload,
  Video,
  X,
  Zap,
  type LucideIcon,
} from "lucide-react";

export const icon_table = {
  library: Images,
  insights: ChartColumn,
  home: House,
  capture: Archive,
  settings: Settings,
  search: Search,
  link: Link,
  image: Image,
  live: Aperture,
  video: Video,
  today: CalendarDays,
  week: CalendarRange,
  folder: Folder,
  alert: TriangleExclamationPoint,
  check: CircleCheck,
  trash: Trash,
  refresh: RefreshCw,
  external: ExternalLink,
  copy: Copy,
  close: X,
  clipboard: ClipboardList,
  info: Info,
  arrow: ArrowRight,
  spinner: LoaderCircle,
  sun: Sun,
  moon: Moon,
  system: Monitor,
  star: Star,
  sync: RefreshCw,
  plus: Plus,
  tag: Tag,
  hash: Hash,
  translate: Languages,
  comment: MessageCircle,
  heart: Heart,
  note: NotebookPen,
  download: Download,
  upload: Upload,
  cloud: Cloud,
  keyboard: Keyboard,
  key: KeyRound,
  sparkles: Sparkles,
  palette: Palette,
  rules: FileCodeCorner,
  shield: ShieldCheck,
  database: Database,
  zap: Zap,
  window: AppWindow,
  grid: LayoutGrid,
  more: Ellipsis,
  chevron: ChevronRight,
  chevronDown: ChevronDown,
} satisfies Record<string, LucideIcon>;

export type IconName = keyof typeof icon_table;

export interface IconProps {
  name: IconName;
  /** Width and height in pixels. */
  size?: number;
  className?: string;
  /** "currentColor" draws the glyph filled, as for a favourite's star. */
  fill?: string;
}

/** An outline glyph on a 24 × 24 view box in the text colour, hidden from screen readers. */
export function Icon({ name, size = 18, className, fill = "none" }: IconProps) {
  const Glyph = icon_table[name];
  return (
    <Glyph
      size={size}
      strokeWidth={1.75}
      stroke="currentColor"
      strokeLinecap="round"
      strokeLinejoin="round"
      fill={fill}
      className={className}
      aria-hidden="true"
    />
  );
}
