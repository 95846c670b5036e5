// The desktop-pet group of the general section: the pet switches, size, each pet, import, delete.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../../../shared/event";
import type { PetInfo } from "../../api/pet_types";
import { delete_pet_call, import_pet_call, list_pets_call } from "../../api/pets";
import type { PetSize } from "../../api/settings_types";
import { error_text, translate_text } from "../../i18n/translate";
import { builtin_pet_reference } from "../../platform";
import { confirm_dialog, open_dialog } from "../../shell/dialogs";
import { SegmentedControl, SettingsGroup, SettingsRow, Switch, use_busy_run } from "../controls";
import { join_parts } from "./join_parts";
import { pet_thumbnail_url } from "./pet_thumbnail";
import type { PickerProps } from "./SkinPicker";

/** The reference the picker marks: the setting when it names a listed pet, else the built-in pet. */
export function selected_pet_reference(setting: string, pets: readonly PetInfo[]): string {
  const wanted = setting || builtin_pet_reference;
  return pets.some((pet) => pet.reference === wanted) ? wanted : builtin_pet_reference;
}

const pet_sizes = [
  { value: "small", label: "小 · 72 px" },
  { value: "medium", label: "中 · 96 px" },
  { value: "large", label: "大 · 128 px" },
] as const;

export function PetPicker({ settings, update, onToast }: PickerProps) {
  const [pets, setPets] = useState<PetInfo[]>([]);
  const [folder, setFolder] = useState("");
  const { busy, run } = use_busy_run(onToast);

  const load = useCallback(async () => {
    await Promise.all([
      list_pets_call().then(setPets, (error) => onToast(error_text(error))),
      invoke<string>("pets_directory").then(setFolder, () => {}),
    ]);
  }, [onToast]);

  useEffect(() => {
    void load();
  }, [load]);

  const selected = selected_pet_reference(settings.petReference, pets);
  const selected_custom = pets.find((pet) => pet.reference === selected && !pet.builtIn);
  // The selection as it is when a delete finishes, which may be after other changes.
  const latest_selected = useRef(selected);
  useEffect(() => {
    latest_selected.current = selected;
  });


  const import_pet = async () => {
    const path = await open_dialog({
      multiple: false,
      filters: [{ name: "Tessary Pet", extensions: ["tspet", "zip"] }],
    });
    if (typeof path !== "string") return;
    await run(async () => {
      const pet = await import_pet_call(path);
      await load();
      void update({ petEnabled: true, petReference: pet.reference });
      onToast(translate_text("已导入宠物「{name}」", { name: pet.displayName }));
    });
  };

  const delete_pet = async () => {
    const pet = selected_custom;
    if (!pet) return;
    const confirmed = await confirm_dialog(translate_text("这个宠物会从 Tessary 的宠物目录中删除。"), {
      title: translate_text("删除宠物「{name}」？", { name: pet.displayName }),
      kind: "warning",
      okLabel: translate_text("删除"),
      cancelLabel: translate_text("取消"),
    });
    if (!confirmed) return;
    await run(async () => {
      await delete_pet_call(pet.reference);
      if (latest_selected.current === pet.reference) void update({ petReference: "" });
      await load();
      onToast(translate_text("已删除宠物"));
    });
  };

  return (
    <SettingsGroup
      title="桌面宠物"
      footer={translate_text(
        "宠物由 Tessary 独立管理：只读取本机 Tessary 宠物目录，不与其他应用共用。它悬浮在桌面上、可拖到任意位置，关闭主窗口后仍会保留；右键菜单可退出。导入 .tspet 包即可添加，内置小蜜蜂无需安装。",
      )}
    >
      <SettingsRow
        title={translate_text("显示桌面宠物")}
        desc={translate_text("一只由 Tessary logo 做成的小蜜蜂悬浮在桌面最上层，翅膀会持续煽动。")}
      >
        <Switch on={settings.petEnabled} onChange={(on) => update({ petEnabled: on })} />
      </SettingsRow>
      <SettingsRow
        title={translate_text("点击宠物采集剪贴板")}
        desc={translate_text("关闭后宠物只作装饰；右键菜单和拖入链接仍然可以采集。")}
      >
        <Switch on={settings.petClickCapture} onChange={(on) => update({ petClickCapture: on })} />
      </SettingsRow>
      <SettingsRow title={translate_text("宠物尺寸")}>
        <SegmentedControl
          value={settings.petSize}
          options={pet_sizes.map((size) => ({ value: size.value, label: translate_text(size.label) }))}
          onChange={(value) => update({ petSize: value as PetSize })}
        />
      </SettingsRow>
      {pets.map((pet) => {
        const desc = join_parts([
          pet.builtIn ? translate_text("内置，翅膀持续煽动") : pet.description,
          pet.sourceLabel,
          pet.creator,
        ]);
        return (
          <button
            type="button"
            key={pet.reference}
            className={pet.reference === selected ? "row choice on" : "row choice"}
            onClick={() => update({ petReference: pet.builtIn ? "" : pet.reference })}
          >
            <span className="radio" />
            <span className="choice-lead" aria-hidden="true">
              {pet.builtIn && <img className="pet-thumb" src={pet_thumbnail_url} alt="" />}
            </span>
            <div className="row-text">
              <div className="row-title">
                {pet.builtIn ? translate_text("Tessary 小蜜蜂") : pet.displayName}
              </div>
              {desc && <div className="row-desc">{desc}</div>}
            </div>
          </button>
        );
      })}
      <SettingsRow
        title={translate_text("我的宠物")}
        desc={folder || translate_text("导入 .tspet 宠物包，或把宠物文件夹直接放进下面的目录。")}
      >
        <div className="skin-actions">
          <button
            type="button"
            className="btn small"
            disabled={busy}
            onClick={() => void import_pet().catch((error) => console.error(error))}
          >
            {translate_text("导入…")}
          </button>
          <button
            type="button"
            className="btn small danger"
            disabled={busy || !selected_custom}
            onClick={() => void delete_pet().catch((error) => console.error(error))}
          >
            {translate_text("删除")}
          </button>
        </div>
      </SettingsRow>
    </SettingsGroup>
  );
}
