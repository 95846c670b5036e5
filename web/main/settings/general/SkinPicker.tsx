// The skin group of the general section: the default look, each skin, import and delete.
import { translate_text } from "../../i18n/translate";
import type { SkinInfo } from "../../theme/skin_info";
import { delete_skin_pack, import_skin_pack, list_skins_cached } from "../../theme/skin_list";
import { join_parts } from "./join_parts";
import { ChoiceRow, PackPicker, type PickerProps } from "./PackPicker";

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

const list_skins = () => list_skins_cached(true);
const skin_filter = { name: "Tessary Skin", extensions: ["tsskin", "zip"] };

export function SkinPicker({ settings, update, onToast }: PickerProps) {
  return (
    <PackPicker<SkinInfo>
      title="皮肤"
      footer={translate_text(
        "皮肤由 Tessary 独立管理：只读取本机 Tessary 皮肤目录，不与其他应用共用。内置主题开箱即用，也可导入 .tsskin 扩展。",
      )}
      onToast={onToast}
      list={list_skins}
      directory_command="skins_directory"
      filter={skin_filter}
      import_pack={import_skin_pack}
      imported={(skin) => {
        void update({ skinId: skin.id });
        onToast(translate_text("已导入皮肤「{name}」", { name: skin.name }));
      }}
      delete_pack={(skin) => delete_skin_pack(skin.id)}
      delete_question={(skin) => ({
        text: translate_text("这个皮肤会从 Tessary 的皮肤目录中删除。"),
        title: translate_text("删除皮肤「{name}」？", { name: skin.name }),
      })}
      unselect={() => void update({ skinId: "" })}
      deleted_text={translate_text("已删除皮肤")}
      key_of={(skin) => skin.id}
      selected_of={() => settings.skinId}
      choose={(skin) => update({ skinId: skin.id })}
      row_of={(skin) => ({
        lead: (
          <Swatch
            colors={[skin.palette.accent, skin.palette.cardBackground, skin.palette.contentBackground]}
          />
        ),
        title: skin.name,
        desc: join_parts([appearance_text(skin.appearance), skin.description]),
      })}
      folder_title={translate_text("我的皮肤")}
      folder_hint={translate_text("导入 .tsskin 皮肤包，或把皮肤文件夹直接放进下面的目录。")}
    >
      <ChoiceRow
        on={settings.skinId === ""}
        onClick={() => update({ skinId: "" })}
        lead={<Swatch colors={["var(--brand)", "var(--surface-2)", "var(--fill)"]} />}
        title={translate_text("Tessary 蜂蜜")}
        desc={translate_text("Tessary 原生配色，跟随系统明暗。")}
      />
    </PackPicker>
  );
}
