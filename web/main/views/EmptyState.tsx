// What the Notes and Favourites pages show when no card is left to show.
import { translate_text } from "../i18n/translate";
import { Icon, type IconName } from "../icons";

export interface EmptyStateProps {
  hasItems: boolean;
  favoritesOnly: boolean;
}

function empty_case({ hasItems, favoritesOnly }: EmptyStateProps): [IconName, string, string] {
  if (favoritesOnly && !hasItems)
    return ["star", "还没有星标收藏", "打开任意一条笔记，点「星标」即可加入收藏。"];
  if (hasItems) return ["search", "没有找到匹配的收藏", "换个关键词或筛选条件试试。"];
  return [
    "link",
    "还没有收藏",
    "复制小红书、公众号、微博等链接，Tessary 会自动保存；也可以粘贴到上方输入框。",
  ];
}

export function EmptyState(props: EmptyStateProps) {
  const [icon, heading, text] = empty_case(props);
  return (
    <div className="empty-state">
      <div className="empty-icon">
        <Icon name={icon} size={26} />
      </div>
      <h2>{translate_text(heading)}</h2>
      <p>{translate_text(text)}</p>
    </div>
  );
}
