// A titled card of settings rows with an optional explanation below it.
import type { ReactNode } from "react";
import { translate_text } from "../../i18n/translate";

export interface SettingsGroupProps {
  /** Chinese; translated here. */
  title?: string;
  /** Already translated. */
  footer?: string;
  children?: ReactNode;
}

export function SettingsGroup({ title, footer, children }: SettingsGroupProps) {
  return (
    <section className="group">
      {title !== undefined && <h2>{translate_text(title)}</h2>}
      <div className="group-card">{children}</div>
      {footer !== undefined && <p className="group-footer">{footer}</p>}
    </section>
  );
}
