// The desktop-pet group of the general section: the pet switches, size, each pet, import, delete.
import type { PetInfo } from "../../api/pet_types";
import { delete_pet_call, import_pet_call, list_pets_call } from "../../api/pets";
import type { PetSize } from "../../api/settings_types";
import { translate_text } from "../../i18n/translate";
import { builtin_pet_reference } from "../../platform";
import { SegmentedControl, SettingsRow, Switch } from "../controls";
import { join_parts } from "./join_parts";
import { PackPicker, type PickerProps } from "./PackPicker";
import { pet_thumbnail_url } from "./pet_thumbnail";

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

const pet_filter = { name: "Tessary Pet", extensions: ["tspet", "zip"] };

export function PetPicker({ settings, update, onToast }: PickerProps) {
  return (
    <PackPicker<PetInfo>
      title="桌面宠物"
      footer={translate_text(
        "宠物由 Tessary 独立管理：只读取本机 Tessary 宠物目录，不与其他应用共用。它悬浮在桌面上、可拖到任意位置，关闭主窗口后仍会保留；右键菜单可退出。导入 .tspet 包即可添加，内置小蜜蜂无需安装。",
      )}
      onToast={onToast}
      list={list_pets_call}
      directory_command="pets_directory"
      filter={pet_filter}
      import_pack={import_pet_call}
      imported={(pet) => {
        void update({ petEnabled: true, petReference: pet.reference });
        onToast(translate_text("已导入宠物「{name}」", { name: pet.displayName }));
      }}
      delete_pack={(pet) => delete_pet_call(pet.reference)}
      delete_question={(pet) => ({
        text: translate_text("这个宠物会从 Tessary 的宠物目录中删除。"),
        title: translate_text("删除宠物「{name}」？", { name: pet.displayName }),
      })}
      unselect={() => void update({ petReference: "" })}
      deleted_text={translate_text("已删除宠物")}
      key_of={(pet) => pet.reference}
      selected_of={(pets) => selected_pet_reference(settings.petReference, pets)}
      choose={(pet) => update({ petReference: pet.builtIn ? "" : pet.reference })}
      row_of={(pet) => ({
        lead: (
          <span className="choice-lead" aria-hidden="true">
            {pet.builtIn && <img className="pet-thumb" src={pet_thumbnail_url} alt="" />}
          </span>
        ),
        title: pet.builtIn ? translate_text("Tessary 小蜜蜂") : pet.displayName,
        desc: join_parts([
          pet.builtIn ? translate_text("内置，翅膀持续煽动") : pet.description,
          pet.sourceLabel,
          pet.creator,
        ]),
      })}
      folder_title={translate_text("我的宠物")}
      folder_hint={translate_text("导入 .tspet 宠物包，或把宠物文件夹直接放进下面的目录。")}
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
    </PackPicker>
  );
}
