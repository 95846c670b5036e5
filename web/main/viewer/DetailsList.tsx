// The details under the item's folder and tags: when it was saved, its media and its link.
import type { Item } from "../api/library_types";
import { date_locale } from "../i18n/language";
import { translate_text } from "../i18n/translate";
import { relative_time } from "../lib/format";
import { open_link } from "../shell/dialogs";
import { media_summary } from "./media_summary";

export function DetailsList({ item }: { item: Item }) {
  const summary = media_summary(item.assets);
  const saved = new Date(item.createdAt);
  return (
    <dl>
      <dt>{translate_text("采集于")}</dt>
      <dd>
        {relative_time(item.createdAt, translate_text)} · {saved.toLocaleString(date_locale())}
      </dd>
      {summary !== "" && (
        <>
          <dt>{translate_text("媒体")}</dt>
          <dd>{summary}</dd>
        </>
      )}
      {item.url !== "" && (
        <>
          <dt>{translate_text("链接")}</dt>
          <dd>
            <button
              type="button"
              className="link"
              title={item.url}
              onClick={() => void open_link(item.url).catch(() => undefined)}
            >
              {item.url}
            </button>
          </dd>
        </>
      )}
    </dl>
  );
}
