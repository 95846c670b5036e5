// One item of items.json as the suites write it into a library fixture: a ready item of the
// inbox, captured now, with the given fields in place of the defaults.
export function storedItem(id, fields = {}) {
  return {
    id,
    url: "",
    title: "",
    text: "",
    sourceName: "X",
    author: null,
    createdAt: new Date().toISOString(),
    status: "ready",
    error: null,
    assets: [],
    collection: "收件箱",
    tags: [],
    favorite: false,
    likeCount: null,
    commentCount: null,
    ...fields,
  };
}
