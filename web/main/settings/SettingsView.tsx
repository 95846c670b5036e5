// The settings page: the section navigation on the left, the chosen section's body on the right.
import { useLayoutEffect, useRef, useState } from "react";
import { use_library_info } from "../api/library_sources";
import type { Settings } from "../api/settings_types";
import type { ToastFn, UpdateSettings } from "../api/use_settings";
import { translate_text } from "../i18n/translate";
import { Icon } from "../icons";
import { section_body } from "./section_bodies";
import { navigation_groups, settings_sections, type SectionId } from "./settings_sections";

export interface SettingsViewProps {
  settings: Settings;
  update: UpdateSettings;
  onToast: ToastFn;
}

const groups = navigation_groups(settings_sections);

export function SettingsView({ settings, update, onToast }: SettingsViewProps) {
  const [shown, setShown] = useState<SectionId>("general");
  const info = use_library_info();
  const entry = settings_sections.find((section) => section.id === shown);
  const Body = section_body(shown);
  // The section column scrolls on its own: a section always opens at its top.
  const column = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (column.current) column.current.scrollTop = 0;
  }, [shown]);

  return (
    <div className="settings-layout">
      <nav className="settings-nav">
        {groups.map((group, index) => (
          <div className="settings-nav-group" key={`${index}-${group.name}`}>
            <div className="settings-nav-heading">{translate_text(group.name)}</div>
            {group.sections.map((section) => (
              <button
                type="button"
                key={section.id}
                className={section.id === shown ? "settings-nav-item active" : "settings-nav-item"}
                onClick={() => setShown(section.id)}
              >
                <Icon name={section.icon} size={16} />
                <span className="settings-nav-label">{translate_text(section.title)}</span>
              </button>
            ))}
          </div>
        ))}
      </nav>
      <div className="settings" ref={column}>
        {entry && <h2 className="settings-title">{translate_text(entry.title)}</h2>}
        {Body && (
          <Body key={shown} settings={settings} update={update} info={info} onToast={onToast} />
        )}
      </div>
    </div>
  );
}
