// A row of mutually exclusive buttons; a click reports its value, also when already chosen.
import { Icon, type IconName } from "../../icons";

export interface SegmentOption {
  value: string;
  /** Already translated. */
  label: string;
  icon?: IconName;
}

export interface SegmentedControlProps {
  value: string;
  options: readonly SegmentOption[];
  onChange: (value: string) => void;
}

export function SegmentedControl({ value, options, onChange }: SegmentedControlProps) {
  return (
    <div className="segmented">
      {options.map((option) => (
        <button
          type="button"
          key={option.value}
          className={option.value === value ? "on" : undefined}
          onClick={() => onChange(option.value)}
        >
          {option.icon && <Icon name={option.icon} size={14} />}
          {option.label}
        </button>
      ))}
    </div>
  );
}
