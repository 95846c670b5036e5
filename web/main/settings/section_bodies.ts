// The body component of each settings section. The bodies are the modules in sections/, found by
// their export names, so a section shows as soon as its module exists.
import type { ComponentType } from "react";
import type { SectionProps } from "./section_props";
import type { SectionId } from "./settings_sections";

export type SectionBody = ComponentType<SectionProps>;

/**
 * The export name of each section's body. The widgets and shortcuts sections are shown on iOS
 * only, and have no body here.
 */
export const section_body_names: Readonly<Partial<Record<SectionId, string>>> = {
  general: "GeneralSettings",
  saving: "SavingSettings",
  quick: "QuickSettings",
  ai: "AiSettings",
  collections: "CollectionsSettings",
  transfer: "TransferSettings",
  sync: "SyncSettings",
  storage: "StorageSettings",
  rules: "RulesSettings",
  advanced: "AdvancedSettings",
  about: "AboutSection",
};

const section_modules = import.meta.glob<Record<string, unknown>>("./sections/*.tsx", {
  eager: true,
});

function find_body(name: string): SectionBody | undefined {
  for (const module of Object.values(section_modules)) {
    const body = module[name];
    if (typeof body === "function") return body as SectionBody;
  }
  return undefined;
}

/** The body of a section; undefined for an unknown section or one not built on this system. */
export function section_body(id: string): SectionBody | undefined {
  if (!Object.hasOwn(section_body_names, id)) return undefined;
  const name = section_body_names[id as SectionId];
  return name === undefined ? undefined : find_body(name);
}
