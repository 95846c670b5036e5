// One line of a settings group: its title and description, and the control on the right.
import type { ReactNode } from "react";

export interface SettingsRowProps {
  /** Already translated. */
  title: ReactNode;
  desc?: ReactNode;
  children?: ReactNode;
}

export function SettingsRow({ title, desc, children }: SettingsRowProps) {
  return (
    <div className="row">
      <div className="row-text">
        <div className="row-title">{title}</div>
        {desc !== undefined && desc !== null && <div className="row-desc">{desc}</div>}
      </div>
      {children !== undefined && children !== null && children !== false && (
        <div className="row-control">{children}</div>
      )}
    </div>
  );
}
