// The product: logo, name, tagline and version.
import { logo_url } from "../../../images/page_images";
import type { LibraryInfo } from "../../api/library_types";
import { translate_text } from "../../i18n/translate";
import { SettingsGroup, SettingsRow } from "../controls";

export interface AboutSectionProps {
  info: LibraryInfo | null;
}

export function AboutSection({ info }: AboutSectionProps) {
  return (
    <SettingsGroup>
      <div className="about">
        <img src={logo_url} alt="" />
        <div>
          <div className="about-name">Tessary</div>
          <div className="row-desc">{translate_text("收藏网页、图片和实况照片")}</div>
        </div>
      </div>
      <SettingsRow title={translate_text("版本")}>
        <span className="value">{info?.version ?? "—"}</span>
      </SettingsRow>
    </SettingsGroup>
  );
}
