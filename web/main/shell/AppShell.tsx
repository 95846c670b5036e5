// The main page's frame: sidebar, header, content area and toast, and the state the views share.
import { Suspense, lazy, useCallback, useEffect, useMemo, useState } from "react";
import { end_subscription, on_notice, on_open_item } from "../api/events";
import { use_items } from "../api/library_sources";
import { use_settings, type SettingsServices } from "../api/use_settings";
import { is_english, set_ui_language } from "../i18n/language";
import { error_text, translate_text } from "../i18n/translate";
import { Omnibox } from "../omnibox/Omnibox";
import { use_omnibox } from "../omnibox/use_omnibox";
import { apply_theme_settings } from "../theme/apply_theme";
import { count_by_key, recount_by_key, type KeyCount } from "./count_by_key";
import { Header } from "./Header";
import { count_text, heading_title, scope_items } from "./heading";
import { start_page, type PageId } from "./pages";
import { whole_library, type LibraryScope } from "./scope";
import { use_shortcuts, type ShortcutAction } from "./shortcuts";
import { Sidebar } from "./Sidebar";
import { use_toast } from "./use_toast";
import { prefetch_viewer } from "../viewer/LazyItemViewer";
import { InsightsView } from "../views/InsightsView";
import type { ChipId } from "../views/item_filters";
import { LibraryView } from "../views/LibraryView";
import { same_collection, use_list_value, type ListDelta } from "../views/use_list_value";
import type { Item } from "../api/library_types";

const folder_of = (item: Item) => item.collection;
const folder_counts = (items: readonly Item[]) => count_by_key(items, folder_of);
const updated_folder_counts = (
  counts: readonly KeyCount[],
  delta: ListDelta,
  items: readonly Item[],
) => recount_by_key(counts, items, folder_of, delta.added, delta.removed);

// The settings view is a chunk of its own, loaded when first shown. The home view is the page the
// window opens on, and comes with the frame.
const SettingsView = lazy(() =>
  import("../settings/SettingsView").then((m) => ({ default: m.SettingsView })),
);

const settings_services: SettingsServices = {
  set_ui_language,
  is_english,
  error_text,
  apply_theme_settings,
};

/** Set on the html element once the first settings are applied. */
export function mark_page_ready(): void {
  document.documentElement.dataset.ready = "1";
}

export function AppShell() {
  const items = use_items();
  const [toast, show_toast] = use_toast();
  const [settings, update] = use_settings(show_toast, settings_services);
  const [page, setPage] = useState<PageId>(start_page);
  const [query, setQuery] = useState("");
  const [scope, setScope] = useState<LibraryScope>(whole_library);
  const [selected, setSelected] = useState<string | null>(null);
  const [chip, setChip] = useState<ChipId>("all");

  const show_page = useCallback((next: PageId) => {
    if (next === "favorites" || next === "settings") setQuery("");
    setPage(next);
  }, []);

  const open_scope = useCallback((next: LibraryScope) => {
    setScope(next);
    setPage("library");
  }, []);

  useEffect(() => {
    if (settings) mark_page_ready();
  }, [settings]);

  // Once the page is ready, the viewer's code comes in behind it, ready for the first open.
  const ready = settings !== null;
  useEffect(() => {
    if (!ready) return;
    const timer = setTimeout(prefetch_viewer, 0);
    return () => clearTimeout(timer);
  }, [ready]);

  useEffect(() => {
    const notice = on_notice((text) => show_toast(translate_text(text)));
    const open_item = on_open_item((id) => {
      setScope(whole_library);
      setQuery("");
      setPage("library");
      setSelected(id);
    });
    for (const subscription of [notice, open_item])
      subscription.catch((error) => console.error(error));
    return () => {
      end_subscription(notice);
      end_subscription(open_item);
    };
  }, [show_toast]);

  const show_notes = useCallback(() => setPage("library"), []);
  const omnibox = use_omnibox({
    items,
    settings,
    setQuery,
    showNotes: show_notes,
    showToast: show_toast,
  });

  use_shortcuts((action: ShortcutAction) => {
    if (action.kind === "page") show_page(action.page);
    else omnibox.focus();
  });

  const folders = use_list_value(
    items,
    folder_counts,
    same_collection,
    null,
    updated_folder_counts,
  );
  const listed = useMemo(() => scope_items(items, page, scope), [items, page, scope]);

  return (
    <div className="app">
      <Sidebar
        page={page}
        scope={scope}
        folders={folders}
        onPage={show_page}
        onScope={open_scope}
      />
      <main className="main">
        <Header
          stacked={page === "insights"}
          omnibox={
            page === "insights" && (
              <Omnibox
                value={query}
                onChange={setQuery}
                onCapture={omnibox.capture_from_page}
                onSearch={show_notes}
                inputRef={omnibox.input_ref}
              />
            )
          }
          title={heading_title(page, scope, query)}
          count={count_text(page, listed.length)}
        />
        <div className="content" data-page={page}>
          <Suspense fallback={null}>
            {page === "insights" && (
              <InsightsView
                items={items}
                onOpen={(id) => {
                  setSelected(id);
                  open_scope(whole_library);
                }}
                onToast={show_toast}
              />
            )}
            {(page === "library" || page === "favorites") && settings && (
              <LibraryView
                items={listed}
                allItems={items}
                favoritesOnly={page === "favorites"}
                query={query}
                filter={chip}
                onFilter={setChip}
                presentation={
                  page === "library" && scope.kind === "all" && query === ""
                    ? settings.presentation
                    : "waterfall"
                }
                onOpenFolder={(name) => open_scope({ kind: "folder", name })}
                selected={selected}
                onSelect={setSelected}
                onToast={show_toast}
                settings={settings}
              />
            )}
            {page === "settings" && settings && (
              <SettingsView settings={settings} update={update} onToast={show_toast} />
            )}
          </Suspense>
        </div>
      </main>
      {toast !== null && <div className="toast">{toast}</div>}
    </div>
  );
}
