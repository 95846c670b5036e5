// The home page: six figures, the last seven days, the sources and the newest items.
import { useState, type MouseEvent } from "react";
import type { Item } from "../api/library_types";
import { date_locale } from "../i18n/language";
import { translate_text } from "../i18n/translate";
import { ItemContextMenu, type MenuTarget } from "../item_menu/ItemContextMenu";
import { relative_time } from "../lib/format";
import { source_color } from "../lib/source_color";
import { folder_choices, updated_folder_choices } from "./folder_choices";
import {
  home_figures,
  same_figures,
  today_start,
  updated_home_figures,
  type HomeFigures,
} from "./home_figures";
import { StatCard, type StatCardProps } from "./StatCard";
import { same_collection, use_list_value } from "./use_list_value";

export interface InsightsViewProps {
  items: Item[];
  onOpen(id: string): void;
  onToast(text: string): void;
}

function stat_cards(figures: HomeFigures): StatCardProps[] {
  const value = (n: number) => n.toLocaleString();
  return [
    {
      icon: "download",
      tint: "blue",
      label: translate_text("总采集"),
      value: value(figures.total),
      detail: translate_text("本机创建 {n} 条", { n: figures.local }),
    },
    {
      icon: "today",
      tint: "teal",
      label: translate_text("今日"),
      value: value(figures.today),
      detail: translate_text("今日新增"),
    },
    {
      icon: "star",
      tint: "orange",
      label: translate_text("星标"),
      value: value(figures.starred),
      detail: translate_text("已添加星标"),
    },
    {
      icon: "note",
      tint: "indigo",
      label: translate_text("文字"),
      value: value(figures.characters),
      detail: translate_text("标题与正文字数"),
    },
    {
      icon: "hash",
      tint: "pink",
      label: translate_text("标签"),
      value: value(figures.tags),
      detail: translate_text("已使用标签"),
    },
    {
      icon: "folder",
      tint: "purple",
      label: translate_text("文件夹"),
      value: value(figures.folders),
      detail: translate_text("已使用文件夹"),
    },
  ];
}

function ChartPanel({ figures }: { figures: HomeFigures }) {
  const max = Math.max(1, ...figures.days.map((day) => day.count));
  const month = new Date().toLocaleDateString(date_locale(), { month: "numeric" });
  return (
    <section className="panel chart-panel wide">
      <div className="chart-head">
        <h2>{translate_text("近 7 天")}</h2>
        <span>{month}</span>
      </div>
      <div className="bars">
        {figures.days.map((day, index) => (
          <div className="bar-col" key={day.start}>
            <div className="bar-track">
              {day.count > 0 && (
                <div className="bar" style={{ height: `${(day.count / max) * 100}%` }}>
                  <span>{day.count}</span>
                </div>
              )}
            </div>
            <div className={index === figures.days.length - 1 ? "bar-label today" : "bar-label"}>
              {new Date(day.start).getDate()}
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}

function SourcesPanel({ figures }: { figures: HomeFigures }) {
  const top = figures.sources.slice(0, 6);
  return (
    <section className="panel">
      <h2>{translate_text("来源")}</h2>
      {top.length === 0 ? (
        <div className="panel-empty">{translate_text("还没有收藏")}</div>
      ) : (
        top.map((source) => {
          const colour = source_color(source.key);
          return (
            <div className="source-row" key={source.key}>
              <span className="source-dot" style={{ background: colour }} />
              <span className="name">{translate_text(source.key)}</span>
              <div className="meter">
                <div
                  style={{ width: `${(source.count / top[0].count) * 100}%`, background: colour }}
                />
              </div>
              <span className="num">{source.count}</span>
            </div>
          );
        })
      )}
    </section>
  );
}

export function InsightsView({ items, onOpen, onToast }: InsightsViewProps) {
  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const today = today_start(Date.now());
  const figures = use_list_value(
    items,
    (list) => home_figures(list, today),
    same_figures,
    today,
    (last, delta, list) => updated_home_figures(last, delta, list, today),
  );
  const folders = use_list_value(
    items,
    folder_choices,
    same_collection,
    null,
    updated_folder_choices,
  );
  const recent = items.slice(0, 6);
  const open_menu = (event: MouseEvent, item: Item) => {
    event.preventDefault();
    setMenu({ x: event.clientX, y: event.clientY, item });
  };
  return (
    <div className="insights">
      <div className="stat-grid">
        {stat_cards(figures).map((card) => (
          <StatCard key={card.icon} {...card} />
        ))}
      </div>
      <div className="home-panels">
        <ChartPanel figures={figures} />
        <SourcesPanel figures={figures} />
        <section className="panel">
          <h2>{translate_text("最近采集")}</h2>
          {recent.length === 0 ? (
            <div className="panel-empty">{translate_text("粘贴链接开始采集")}</div>
          ) : (
            recent.map((item) => (
              <button
                type="button"
                className="recent-row"
                key={item.id}
                onClick={() => onOpen(item.id)}
                onContextMenu={(event) => open_menu(event, item)}
              >
                <span className={`status-dot ${item.status}`} />
                <span className="name">{item.title}</span>
                <span className="when">{relative_time(item.createdAt, translate_text)}</span>
              </button>
            ))
          )}
        </section>
      </div>
      {menu && (
        <ItemContextMenu
          target={menu}
          folders={folders}
          onClose={() => setMenu(null)}
          onOpen={onOpen}
          onToast={onToast}
        />
      )}
    </div>
  );
}
