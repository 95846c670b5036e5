// Radio-style rows for one setting; a click reports its value, also when already chosen.

export interface Choice {
  value: string;
  /** Already translated. */
  title: string;
  desc?: string;
}

export interface ChoiceListProps {
  value: string;
  options: readonly Choice[];
  onChange: (value: string) => void;
}

export function ChoiceList({ value, options, onChange }: ChoiceListProps) {
  return (
    <>
      {options.map((option) => (
        <button
          type="button"
          key={option.value}
          className={option.value === value ? "row choice on" : "row choice"}
          onClick={() => onChange(option.value)}
        >
          <span className="radio" />
          <div className="row-text">
            <div className="row-title">{option.title}</div>
            {option.desc !== undefined && <div className="row-desc">{option.desc}</div>}
          </div>
        </button>
      ))}
    </>
  );
}
