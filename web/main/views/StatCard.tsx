// One figure of the home page: a tinted icon with its label, the value and a detail line.
import { Icon, type IconName } from "../icons";

export const stat_tints = {
  blue: "#2f6ff3",
  teal: "#1aa4b8",
  indigo: "#5a4bd8",
  orange: "#f08a24",
  pink: "#d6409f",
  red: "#e5483d",
  cyan: "#2aa7cf",
  green: "#2fb24c",
  purple: "#bf5af2",
} as const;

export type StatTint = keyof typeof stat_tints;

export interface StatCardProps {
  icon: IconName;
  tint: StatTint;
  label: string;
  value: string;
  detail: string;
}

export function StatCard({ icon, tint, label, value, detail }: StatCardProps) {
  const colour = stat_tints[tint];
  return (
    <div className="stat-card">
      <div className="stat-heading">
        <div
          className="stat-icon"
          style={{ color: colour, background: `color-mix(in srgb, ${colour} 15%, transparent)` }}
        >
          <Icon name={icon} size={18} />
        </div>
        <div className="stat-label">{label}</div>
      </div>
      <div className="stat-value">{value}</div>
      <div className="stat-detail">{detail}</div>
    </div>
  );
}
