// The sidebar: brand, the page list, the folder list and the place of a skin's artwork.
import { logo_url } from "../../images/page_images";
import { translate_text, folder_display_name } from "../i18n/translate";
import { Icon } from "../icons";
import { modifier_label } from "../platform";
import type { KeyCount } from "./count_by_key";
import { drag_region } from "./drag_region";
import { page_table, type PageId } from "./pages";
import type { LibraryScope } from "./scope";

export interface SidebarProps {
  page: PageId;
  scope: LibraryScope;
  folders: readonly KeyCount[];
  onPage(page: PageId): void;
  onScope(scope: LibraryScope): void;
}

export function Sidebar({ page, scope, folders, onPage, onScope }: SidebarProps) {
  const is_active = (id: PageId) =>
    id === "library" ? page === "library" && scope.kind === "all" : page === id;
  return (
    <aside className="sidebar">
      <div className="brand" {...drag_region}>
        <img src={logo_url} alt="" />
        Tessary
      </div>
      <nav className="nav">
        {page_table.map((row, index) => {
          const title = translate_text(row.title);
          return (
            <button
              key={row.id}
              type="button"
              className={is_active(row.id) ? "nav-item active" : "nav-item"}
              title={`${title}  ${modifier_label}${index + 1}`}
              data-page={row.id}
              onClick={() => (row.id === "library" ? onScope({ kind: "all" }) : onPage(row.id))}
            >
              <Icon name={row.icon} size={19} />
              <span>{title}</span>
            </button>
          );
        })}
      </nav>
      {folders.length > 1 && (
        <div className="nav-section">
          <div className="nav-heading">{translate_text("文件夹")}</div>
          {folders.map((folder) => {
            const active =
              page === "library" && scope.kind === "folder" && scope.name === folder.key;
            return (
              <button
                key={folder.key}
                type="button"
                className={active ? "nav-item source active" : "nav-item source"}
                onClick={() => onScope({ kind: "folder", name: folder.key })}
              >
                <Icon name="folder" size={16} />
                <span className="grow">{folder_display_name(folder.key)}</span>
                <span className="count">{folder.count}</span>
              </button>
            );
          })}
        </div>
      )}
      <div className="skin-artwork" aria-hidden="true" />
    </aside>
  );
}
