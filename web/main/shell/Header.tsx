// The header above the content: on the home page the omnibox above the heading; the page's heading
// and, on list pages, the count.
import type { ReactNode } from "react";
import { drag_region } from "./drag_region";

export interface HeaderProps {
  stacked: boolean;
  title: string;
  count: string | null;
  /** Shown first, on the home page. */
  omnibox?: ReactNode;
}

export function Header({ stacked, title, count, omnibox }: HeaderProps) {
  return (
    <header className={stacked ? "header stacked" : "header"} {...drag_region}>
      {omnibox}
      <div className="heading" {...drag_region}>
        <h1>{title}</h1>
        {count !== null && <span>{count}</span>}
      </div>
    </header>
  );
}
