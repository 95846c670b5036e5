// The header above the content: the page's heading and, on list pages, the count.
import { drag_region } from "./drag_region";

export interface HeaderProps {
  stacked: boolean;
  title: string;
  count: string | null;
}

export function Header({ stacked, title, count }: HeaderProps) {
  return (
    <header className={stacked ? "header stacked" : "header"} {...drag_region}>
      <div className="heading" {...drag_region}>
        <h1>{title}</h1>
        {count !== null && <span>{count}</span>}
      </div>
    </header>
  );
}
