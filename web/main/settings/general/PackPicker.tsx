// One picker of installed packs (skins, pets): the rows the kind puts first, a choice row for each
// pack, and the row of the packs folder with import and delete.
import { type ReactNode, useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../../../shared/event";
import type { Settings } from "../../api/settings_types";
import type { ToastFn, UpdateSettings } from "../../api/use_settings";
import { error_text, translate_text } from "../../i18n/translate";
import { confirm_dialog, type DialogFilter, open_dialog } from "../../shell/dialogs";
import { SettingsGroup, SettingsRow, use_busy_run } from "../controls";

export interface PickerProps {
  settings: Settings;
  update: UpdateSettings;
  onToast: ToastFn;
}

export interface ChoiceRowProps {
  on: boolean;
  onClick: () => void;
  /** The picture before the text, in its own "choice-lead" span. */
  lead: ReactNode;
  title: ReactNode;
  desc: ReactNode;
}

/** A row chosen like a radio button: its mark, its picture, its title and description. */
export function ChoiceRow({ on, onClick, lead, title, desc }: ChoiceRowProps) {
  return (
    <button type="button" className={on ? "row choice on" : "row choice"} onClick={onClick}>
      <span className="radio" />
      {lead}
      <div className="row-text">
        <div className="row-title">{title}</div>
        {desc && <div className="row-desc">{desc}</div>}
      </div>
    </button>
  );
}

/** What one kind of pack brings to the picker; every text already translated. */
export interface PackPickerProps<Pack extends { builtIn: boolean }> {
  /** Chinese; the group translates it. */
  title: string;
  footer: string;
  onToast: ToastFn;
  list: () => Promise<Pack[]>;
  /** The command that answers the packs folder's path. */
  directory_command: string;
  filter: DialogFilter;
  import_pack: (path: string) => Promise<Pack>;
  /** After an import: select the new pack and say so. */
  imported: (pack: Pack) => void;
  delete_pack: (pack: Pack) => Promise<unknown>;
  /** The confirmation asked before a delete. */
  delete_question: (pack: Pack) => { text: string; title: string };
  /** After the selected pack was deleted: go back to the default. */
  unselect: () => void;
  deleted_text: string;
  key_of: (pack: Pack) => string;
  /** The key of the marked pack, "" for a row of its own before the list. */
  selected_of: (packs: readonly Pack[]) => string;
  choose: (pack: Pack) => void;
  row_of: (pack: Pack) => Pick<ChoiceRowProps, "lead" | "title" | "desc">;
  /** The title of the folder row and its text while the folder is not known. */
  folder_title: string;
  folder_hint: string;
  /** The rows before the list. */
  children?: ReactNode;
}

export function PackPicker<Pack extends { builtIn: boolean }>(props: PackPickerProps<Pack>) {
  const { onToast, list, directory_command, key_of } = props;
  const [packs, setPacks] = useState<Pack[]>([]);
  const [folder, setFolder] = useState("");
  const { busy, run } = use_busy_run(onToast);

  const load = useCallback(async () => {
    await Promise.all([
      list().then(setPacks, (error) => onToast(error_text(error))),
      invoke<string>(directory_command).then(setFolder, () => {}),
    ]);
  }, [onToast, list, directory_command]);

  useEffect(() => {
    void load();
  }, [load]);

  const selected = props.selected_of(packs);
  const selected_custom = packs.find((pack) => key_of(pack) === selected && !pack.builtIn);
  // The selection as it is when a delete finishes, which may be after other changes.
  const latest_selected = useRef(selected);
  useEffect(() => {
    latest_selected.current = selected;
  });

  const import_pack = async () => {
    const path = await open_dialog({ multiple: false, filters: [props.filter] });
    if (typeof path !== "string") return;
    await run(async () => {
      const pack = await props.import_pack(path);
      await load();
      props.imported(pack);
    });
  };

  const delete_pack = async () => {
    const pack = selected_custom;
    if (!pack) return;
    const question = props.delete_question(pack);
    const confirmed = await confirm_dialog(question.text, {
      title: question.title,
      kind: "warning",
      okLabel: translate_text("删除"),
      cancelLabel: translate_text("取消"),
    });
    if (!confirmed) return;
    await run(async () => {
      await props.delete_pack(pack);
      if (latest_selected.current === key_of(pack)) props.unselect();
      await load();
      onToast(props.deleted_text);
    });
  };

  return (
    <SettingsGroup title={props.title} footer={props.footer}>
      {props.children}
      {packs.map((pack) => (
        <ChoiceRow
          key={key_of(pack)}
          on={key_of(pack) === selected}
          onClick={() => props.choose(pack)}
          {...props.row_of(pack)}
        />
      ))}
      <SettingsRow title={props.folder_title} desc={folder || props.folder_hint}>
        <div className="skin-actions">
          <button
            type="button"
            className="btn small"
            disabled={busy}
            onClick={() => void import_pack().catch((error) => console.error(error))}
          >
            {translate_text("导入…")}
          </button>
          <button
            type="button"
            className="btn small danger"
            disabled={busy || !selected_custom}
            onClick={() => void delete_pack().catch((error) => console.error(error))}
          >
            {translate_text("删除")}
          </button>
        </div>
      </SettingsRow>
    </SettingsGroup>
  );
}
