// Site rules: retrying recent failures, importing and exporting rule files, and the rules in force.
import { useCallback, useEffect, useRef, useState } from "react";
import { command_api } from "../../api/command_api";
import type { LibraryInfo } from "../../api/library_types";
import type { RuleInfo } from "../../api/service_types";
import type { ToastFn } from "../../api/use_settings";
import { Icon } from "../../icons";
import { translate_text } from "../../i18n/translate";
import { confirm_dialog, open_dialog, save_dialog } from "../../shell/dialogs";
import { run_with_toast, SettingsGroup, SettingsRow } from "../controls";

export interface RulesSettingsProps {
  info: LibraryInfo | null;
  onToast: ToastFn;
}

/** The file name proposed for exporting one rule. */
export function rule_file_name(id: string): string {
  return `Tessary-rule-${id}.json`;
}

export const rule_example_file_name = "Tessary-parser-example.json";

export function RulesSettings({ info, onToast }: RulesSettingsProps) {
  const [rules, setRules] = useState<RuleInfo[]>([]);
  const [expanded, setExpanded] = useState<string | null>(null);
  const mounted = useRef(false);

  const load = useCallback(() => {
    command_api.listRules().then(
      (list) => {
        if (mounted.current) setRules(list);
      },
      () => {},
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    load();
    return () => {
      mounted.current = false;
    };
  }, [load]);

  const failures = info?.recentFailures ?? 0;

  const retry = () =>
    run_with_toast(
      () => command_api.retryFailures(),
      onToast,
      (n) => translate_text("已重新解析 {n} 条，可在收藏页查看结果。", { n }),
    );

  const import_file = async () => {
    const path = await open_dialog({
      multiple: false,
      filters: [{ name: "JSON", extensions: ["json"] }],
    });
    if (typeof path !== "string") return;
    const imported = await run_with_toast(
      () => command_api.importRules(path),
      onToast,
      (n) => translate_text("已导入 {n} 个平台规则，后续采集立即生效。", { n }),
    );
    if (imported) load();
  };

  const export_example = async () => {
    const dest = await save_dialog({ defaultPath: rule_example_file_name });
    if (dest === null) return;
    await run_with_toast(
      () => command_api.exportRuleExample(dest),
      onToast,
      () => translate_text("已导出"),
    );
  };

  const export_rule = async (id: string) => {
    const dest = await save_dialog({ defaultPath: rule_file_name(id) });
    if (dest === null) return;
    await run_with_toast(
      () => command_api.exportRule(id, dest),
      onToast,
      () => translate_text("已导出"),
    );
  };

  const remove_rule = async (id: string) => {
    const confirmed = await confirm_dialog(translate_text("如有同平台内置规则，将自动恢复。"), {
      title: translate_text("删除导入规则？"),
      kind: "warning",
      okLabel: translate_text("删除"),
      cancelLabel: translate_text("取消"),
    });
    if (!confirmed) return;
    if (await run_with_toast(() => command_api.removeRule(id), onToast)) load();
  };

  return (
    <>
      <SettingsGroup
        footer={translate_text(
          "支持 JSON 规则文件。导入后立即用于后续采集；相同平台 ID 会替换之前导入的规则。删除导入规则可恢复内置规则。iOS 与桌面版的规则格式相同。",
        )}
      >
        <SettingsRow
          title={translate_text("重新解析失败的内容")}
          desc={translate_text("近 30 天采集失败：{n} 条", { n: failures })}
        >
          <button className="btn" disabled={failures === 0} onClick={() => void retry()}>
            <Icon name="refresh" size={14} />
            {translate_text("重新解析")}
          </button>
        </SettingsRow>
        <SettingsRow title={translate_text("从文件导入")}>
          <button className="btn" onClick={() => void import_file()}>
            <Icon name="download" size={14} />
            {translate_text("选择文件")}
          </button>
        </SettingsRow>
        <SettingsRow title={translate_text("导出规则示例")}>
          <button className="btn" onClick={() => void export_example()}>
            <Icon name="upload" size={14} />
            {translate_text("导出")}
          </button>
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup title="平台规则">
        {rules.map((rule) => {
          const open = rule.id === expanded;
          return (
            <div className="rule" key={rule.id}>
              <button
                type="button"
                className="row choice"
                onClick={() => setExpanded(open ? null : rule.id)}
              >
                <div className="row-text">
                  <div className="row-title">{translate_text(rule.name)}</div>
                  <div className="row-desc">
                    {translate_text("版本 {n}", { n: rule.version })}
                    {" · "}
                    {translate_text(rule.imported ? "已导入" : "内置")}
                  </div>
                </div>
                <Icon name={open ? "chevronDown" : "chevron"} size={16} />
              </button>
              {open && (
                <div className="rule-detail">
                  <div className="row-desc">
                    {translate_text("平台 ID")}：{rule.id}
                  </div>
                  <div className="row-desc">
                    {translate_text("匹配域名")}：{rule.hosts.join("、")}
                  </div>
                  <div className="rule-actions">
                    <button className="btn small" onClick={() => void export_rule(rule.id)}>
                      {translate_text("导出规则")}
                    </button>
                    {rule.imported && (
                      <button
                        className="btn small danger"
                        onClick={() => void remove_rule(rule.id)}
                      >
                        {translate_text("删除导入规则")}
                      </button>
                    )}
                  </div>
                </div>
              )}
            </div>
          );
        })}
      </SettingsGroup>
    </>
  );
}
