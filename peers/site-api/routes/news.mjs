// The public news feed: published items, newest first.
export function addNewsRoutes(add, { store }) {
  add('GET', '/api/news', () => ({
    status: 200,
    body: store.data.news
      .filter((n) => n.is_published)
      .sort((a, b) => b.published_at.localeCompare(a.published_at) || b.id - a.id)
      .map((n) => ({ tag: n.tag, title: n.title, date: n.published_at.slice(0, 10), desc: n.body })),
  }));
}
