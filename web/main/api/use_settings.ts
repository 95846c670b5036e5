// The settings data source: the settings as the back end holds them, applied to the page on each
// load, and `update`, which applies a change at once and then saves the whole object.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../../shared/event";
import { command_api } from "./command_api";
import { end_subscription, on_settings_changed } from "./events";
import type { Settings, SettingsPatch } from "./settings_types";

/** Shows an already translated message to the user. */
export type ToastFn = (text: string) => void;

/** The page-wide effects of the settings, provided by the language and theme modules. */
export interface SettingsServices {
  /** Sets the UI language from the language setting. */
  set_ui_language(language: string): void;
  /** Whether the UI language is now English. */
  is_english(): boolean;
  /** The translated text of a failed command. */
  error_text(error: unknown): string;
  /** Applies the appearance and skin; a failure is only logged. */
  apply_theme_settings(appearance: string, skinId: string): void | Promise<void>;
}

/** Applies a patch of changed keys and saves; settles when the save (or the reload) is done. */
export type UpdateSettings = (patch: SettingsPatch) => Promise<void>;

function localize_tray(english: boolean): Promise<null> {
  return invoke<null>("localize_tray", { english });
}

function apply_theme(services: SettingsServices, settings: Settings): void {
  Promise.resolve(services.apply_theme_settings(settings.appearance, settings.skinId)).catch(
    (error) => console.error(error),
  );
}

function bootstrap_settings(): Settings | null {
  const given = window.__TESSARY__?.settings;
  return given && typeof given === "object" ? (given as Settings) : null;
}

function same_settings(a: Settings, b: Settings): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export function use_settings(
  onToast: ToastFn | undefined,
  services: SettingsServices,
): [Settings | null, UpdateSettings] {
  // The settings the shell handed over with the page are there from the first drawing, in their
  // language, so that the views that wait for the settings are in the page's first frame.
  const [settings, setSettings] = useState<Settings | null>(() => {
    const given = bootstrap_settings();
    if (given) services.set_ui_language(given.language);
    return given;
  });
  // The latest settings, also before the page redraws, so that a second update builds on the first.
  const current = useRef<Settings | null>(settings);
  // Handed-over settings whose effects outside the drawing (tray, theme) are still to come.
  const handed_over = useRef<Settings | null>(settings);
  const mounted = useRef(false);
  const latest = useRef({ onToast, services });
  useEffect(() => {
    latest.current = { onToast, services };
  });

  const show = useCallback((next: Settings) => {
    current.current = next;
    setSettings(next);
  }, []);

  // What the settings change beyond the page's own drawing: the tray's language and the theme.
  const apply_outside = useCallback((loaded: Settings) => {
    const { services } = latest.current;
    localize_tray(services.is_english()).catch(() => {});
    apply_theme(services, loaded);
  }, []);

  const apply = useCallback(
    (loaded: Settings) => {
      latest.current.services.set_ui_language(loaded.language);
      apply_outside(loaded);
      show(loaded);
    },
    [apply_outside, show],
  );

  const load = useCallback(async () => {
    let loaded: Settings;
    try {
      loaded = await command_api.getSettings();
    } catch {
      return; // a failed load leaves the settings as they were
    }
    if (!mounted.current) return;
    // The same settings as those applied already (those of the bootstrap) are not applied again.
    if (current.current && same_settings(current.current, loaded)) return;
    apply(loaded);
  }, [apply]);

  useEffect(() => {
    mounted.current = true;
    // The settings handed over with the page are read again all the same, since a page loaded
    // again after its process ended gets those of the window's start.
    if (handed_over.current) apply_outside(handed_over.current);
    handed_over.current = null;
    void load();
    const subscription = on_settings_changed(() => void load());
    subscription.catch((error) => console.error(error));
    return () => {
      mounted.current = false;
      end_subscription(subscription);
    };
  }, [apply_outside, load]);

  const update = useCallback<UpdateSettings>(
    async (patch) => {
      const base = current.current;
      if (!base) return;
      const next: Settings = { ...base, ...patch };
      const { services } = latest.current;
      services.set_ui_language(next.language);
      apply_theme(services, next);
      show(next);
      try {
        await command_api.saveSettings(next);
        await localize_tray(latest.current.services.is_english());
      } catch (error) {
        if (!mounted.current) return;
        const { onToast, services } = latest.current;
        onToast?.(services.error_text(error));
        await load();
      }
    },
    [load, show],
  );

  return [settings, update];
}
