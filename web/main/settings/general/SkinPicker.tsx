// The skin group of the general section: the default look, each skin, import and delete.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../../../shared/event";
import type { Settings } from "../../api/settings_types";
import type { ToastFn, UpdateSettings } from "../../api/use_settings";
import { error_text, translate_text } from "../../i18n/translate";
import { confirm_dialog, open_dialog } from "../../shell/dialogs";
import type { SkinInfo } from "../../theme/skin_info";
import { delete_skin_pack, import_skin_pack, list_skins_cached } from "../../theme/skin_list";
import { SettingsGroup, SettingsRow, use_busy_run } from "../controls";
import { join_parts } from "./join_parts";

export interface PickerProps {
  settings: Settings;
  update: UpdateSettings;
  onToast: ToastFn;
}

function appearance_text(appearance: string): string {
  if (appearance === "dark") return translate_text("固定深色");
  if (appearance === "light") return translate_text("固定浅色");
  return translate_text("跟随系统");
}

function Swatch({ colors }: { colors: readonly string[] }) {
  return (
    <span className="choice-lead" aria-hidden="true">
      <span className="skin-swatch">
        {colors.map((color, index) => (
          <i key={index} style={{ background: color }} />
        ))}
      </span>
    </span>
  );
}

export function SkinPicker({ settings, update, onToast }: PickerProps) {
  const [skins, setSkins] = useState<SkinInfo[]>([]);
  const [folder, setFolder] = useState("");
  const { busy, run } = use_busy_run(onToast);
  // The setting as it is when a delete finishes, which may be after other changes.
  const latest_skin_id = useRef(settings.skinId);
  useEffect(() => {
    latest_skin_id.current = settings.skinId;
  });

  const load = useCallback(async () => {
    await Promise.all([
      list_skins_cached(true).then(setSkins, (error) => onToast(error_text(error))),
      invoke<string>("skins_directory").then(setFolder, () => {}),
    ]);
  }, [onToast]);

  useEffect(() => {
    void load();
  }, [load]);

  const selected_custom = skins.find((skin) => skin.id === settings.skinId && !skin.builtIn);


  const import_skin = async () => {
    const path = await open_dialog({
      multiple: false,
      filters: [{ name: "Tessary Skin", extensions: ["tsskin", "zip"] }],
    });
    if (typeof path !== "string") return;
    await run(async () => {
      const skin = await import_skin_pack(path);
      await load();
      void update({ skinId: skin.id });
      onToast(translate_text("已导入皮肤「{name}」", { name: skin.name }));
    });
  };

  const delete_skin = async () => {
    const skin = selected_custom;
    if (!skin) return;
    const confirmed = await confirm_dialog(translate_text("这个皮肤会从 Tessary 的皮肤目录中删除。"), {
      title: translate_text("删除皮肤「{name}」？", { name: skin.name }),
      kind: "warning",
      okLabel: translate_text("删除"),
      cancelLabel: translate_text("取消"),
    });
    if (!confirmed) return;
    await run(async () => {
      await delete_skin_pack(skin.id);
      if (latest_skin_id.current === skin.id) void update({ skinId: "" });
      await load();
      onToast(translate_text("已删除皮肤"));
    });
  };

  return (
    <SettingsGroup
      title="皮肤"
      footer={translate_text(
        "皮肤由 Tessary 独立管理：只读取本机 Tessary 皮肤目录，不与其他应用共用。内置主题开箱即用，也可导入 .tsskin 扩展。",
      )}
    >
      <button
        type="button"
        className={settings.skinId === "" ? "row choice on" : "row choice"}
        onClick={() => update({ skinId: "" })}
      >
        <span className="radio" />
        <Swatch colors={["var(--brand)", "var(--surface-2)", "var(--fill)"]} />
        <div className="row-text">
          <div className="row-title">{translate_text("Tessary 蜂蜜")}</div>
          <div className="row-desc">{translate_text("Tessary 原生配色，跟随系统明暗。")}</div>
        </div>
      </button>
      {skins.map((skin) => {
        const desc = join_parts([appearance_text(skin.appearance), skin.description]);
        return (
          <button
            type="button"
            key={skin.id}
            className={settings.skinId === skin.id ? "row choice on" : "row choice"}
            onClick={() => update({ skinId: skin.id })}
          >
            <span className="radio" />
            <Swatch
              colors={[
                skin.palette.accent,
                skin.palette.cardBackground,
                skin.palette.contentBackground,
              ]}
            />
            <div className="row-text">
              <div className="row-title">{skin.name}</div>
              {desc && <div className="row-desc">{desc}</div>}
            </div>
          </button>
        );
      })}
      <SettingsRow
        title={translate_text("我的皮肤")}
        desc={
          folder ||
          translate_text("导入 .tsskin 皮肤包，或把皮肤文件夹直接放进下面的目录。")
        }
      >
        <div className="skin-actions">
          <button
            type="button"
            className="btn small"
            disabled={busy}
            onClick={() => void import_skin().catch((error) => console.error(error))}
          >
            {translate_text("导入…")}
          </button>
          <button
            type="button"
            className="btn small danger"
            disabled={busy || !selected_custom}
            onClick={() => void delete_skin().catch((error) => console.error(error))}
          >
            {translate_text("删除")}
          </button>
        </div>
      </SettingsRow>
    </SettingsGroup>
  );
}
