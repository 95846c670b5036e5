/*
 * Supplies the program's built-in site rules as one JSON document compiled into the binary. The
 * document holds a version number, a list of interstitial hosts, and one entry per site that names
 * the hosts it answers for and where its title, text, images, video, author and like counts are
 * found. Some entries find these with CSS selectors and regular expressions over the page's HTML.
 * Others name a state variable and give dotted paths into it, some with numeric segments or a *
 * segment.
 */
#include "archiving/builtin_rules.h"

namespace tessary {

// Takes no input and cannot fail. Every call returns a view of the same text, so nothing is parsed
// or allocated here.
std::string_view builtin_rules_json() {
  static constexpr std::string_view kDocument = R"JSON({
  "version": 12,
  "interstitialHosts": ["visitor.passport.weibo.cn", "passport.weibo.com"],
  "sites": [
    {
      "id": "x",
      "hosts": ["x.com", "twitter.com"],
      "titleSelectors": ["meta[property=\"og:title\"]", "meta[name=\"twitter:title\"]"],
      "textSelectors": [
        "meta[property=\"og:description\"]",
        "meta[name=\"description\"]",
        "meta[name=\"twitter:description\"]"
      ],
      "htmlImagePatterns": [
        "\\\"media_url_https\\\"\\s*:\\s*\\\"(https?:\\\\?/\\\\?/pbs\\.twimg\\.com/media/[^\\\"\\\\]+)\\\"",
        "<meta[^>]+(?:property|name)=[\\\"'](?:og:image|twitter:image)[\\\"'][^>]+content=[\\\"']([^\\\"']+)[\\\"']"
      ],
      "imageRewrites": [
        {
          "pattern": "https?://pbs\\.twimg\\.com/media/([^?\\\"\\\\]+)\\?format=([^&\\\"\\\\]+)(?:&[^\\\"\\\\]*)?",
          "template": "https://pbs.twimg.com/media/$1?format=$2&name=orig"
        },
        {
          "pattern": "https?://pbs\\.twimg\\.com/media/([^?\\\"\\\\]+)(?:\\?[^\\\"\\\\]*)?",
          "template": "https://pbs.twimg.com/media/$1?name=orig"
        }
      ],
      "authorNameTitlePattern": "^(.*?) on X:",
      "authorNameHTMLPatterns": []
    },
    {
      "id": "instagram",
      "hosts": ["instagram.com"],
      "titleSelectors": ["meta[property=\"og:title\"]"],
      "textSelectors": ["meta[property=\"og:description\"]", "meta[name=\"description\"]"],
      "htmlImagePatterns": [
        "\\\"display_url\\\"\\s*:\\s*\\\"(https?:\\\\?/\\\\?/[^\\\"\\s]+)\\\"",
        "<meta[^>]+property=[\\\"']og:image[\\\"'][^>]+content=[\\\"']([^\\\"']+)[\\\"']"
      ],
      "authorNameTitlePattern": "^(.*?) on Instagram:",
      "authorNameSelectors": ["article header a[href^='/'] span", "article header a[href^='/']"],
      "authorAvatarSelectors": ["article header img"],
      "likeCountTextPatterns": [
        "([0-9][0-9,.]*(?:[KkMm万亿])?)\\s+likes?\\b",
        "([0-9][0-9,.]*(?:万|亿)?)\\s*(?:个赞|次赞)"
      ]
    },
    {
      "id": "xiaohongshu",
      "hosts": ["xiaohongshu.com"],
      "stateVariable": "__INITIAL_STATE__",
      "notePaths": ["noteData.data.noteData", "note.noteDetailMap.*.note"],
      "titlePath": "title",
      "textPath": "desc",
      "textRemovePatterns": ["\\[话题\\]"],
      "imageListPath": "imageList",
      "imageURLPaths": ["urlDefault", "url"],
      "imageRewrites": [
        {
          "pattern": "https?://sns-webpic-qc\\.xhscdn\\.com/\\d+/[0-9a-z]+/(\\S+)!",
          "template": "https://ci.xiaohongshu.com/$1?imageView2/format/jpg"
        },
        {
          "pattern": "https?://sns-webpic-qc\\.xhscdn\\.com/\\d+/[0-9a-z]+/(\\S+)!",
          "template": "https://ci.xiaohongshu.com/$1?imageView2/2/w/2160/format/jpg"
        }
      ],
      "videoCandidates": [
        {"path": "video.consumer.originVideoKey", "template": "https://sns-video-bd.xhscdn.com/$0"},
        {"path": "video.media.stream.h264.0.masterUrl"},
        {"path": "video.media.stream.h264.0.backupUrls.0"}
      ],
      "authorNamePaths": ["user.nickname", "user.nickName"],
      "authorAvatarPaths": ["user.avatar", "user.image"],
      "likeCountPaths": ["interactInfo.likedCount", "interactInfo.liked_count"],
      "likeCountSelectors": [".interact-container .like-wrapper .count"]
    },
    {
      "id": "wechat",
      "hosts": ["mp.weixin.qq.com"],
      "titleSelectors": ["meta[property=\"og:title\"]", ".rich_media_title"],
      "textSelectors": ["#js_content"],
      "textRemovePatterns": [
        "\\s*(?:[^\\s,，]{1,8}\\s*[,，]\\s*)?(?:刚刚|\\d+\\s*(?:分钟|小时|天)前|(?:昨天|前天|今天)(?:\\s*\\d{1,2}:\\d{2})?|\\d{1,2}月\\d{1,2}日(?:\\s*\\d{1,2}:\\d{2})?|\\d{4}年\\d{1,2}月\\d{1,2}日(?:\\s*\\d{1,2}:\\d{2})?)\\s*[,，]?\\s*$"
      ],
      "htmlImagePatterns": ["(?:\\[|\\},)\\s*\\{\\s*\\bcdn_url:\\s*'([^']+)'"],
      "htmlLivePhotoPatterns": [
        "cdn_url:\\s*'([^']+)'(?:(?!cdn_url:)[\\s\\S]){0,6000}?live_photo:\\s*\\{[\\s\\S]{0,3000}?url:\\s*'(https://mpvideo\\.qpic\\.cn/[^']+\\.f0\\.mp4[^']*)'"
      ],
      "authorNameSelectors": ["#js_name", "meta[property=\"og:article:author\"]"],
      "authorNameHTMLPatterns": [
        "var\\s+nickname\\s*=\\s*(?:htmlDecode\\()?[\"']([^\"']+)[\"']",
        "\\bnick_name\\s*:\\s*[\"']([^\"']+)[\"']"
      ],
      "authorAvatarHTMLPatterns": [
        "var\\s+(?:round_head_img|ori_head_img_url)\\s*=\\s*[\"']([^\"']+)[\"']",
        "\\b(?:round_head_img|ori_head_img_url|hd_head_img)\\s*:\\s*[\"'](https?://[^\"']+)[\"']"
      ]
    },
    {
      "id": "weibo",
      "hosts": ["m.weibo.cn", "weibo.com"],
      "stateVariable": "$render_data",
      "notePaths": ["status"],
      "textPath": "text",
      "textIsHTML": true,
      "titleFromText": true,
      "imageListPath": "pics",
      "imageURLPaths": ["large.url", "url"],
      "videoCandidates": [
        {"path": "page_info.urls.mp4_720p_mp4"},
        {"path": "page_info.urls.mp4_hd_mp4"},
        {"path": "page_info.media_info.stream_url_hd"},
        {"path": "page_info.media_info.stream_url"}
      ],
      "authorNamePaths": ["user.screen_name"],
      "authorAvatarPaths": ["user.avatar_hd", "user.profile_image_url"]
    }
  ]
})JSON";
  // The literal has static storage duration, so the returned view stays valid for the whole run
  // and callers may keep it.
  return kDocument;
}

}  // namespace tessary
