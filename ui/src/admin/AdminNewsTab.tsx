import { useState } from 'react';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { adminCreateNews, adminDeleteNews, adminListNews, adminUpdateNews, type NewsRow } from '../bridge';
import { SoundButton } from '../components';
import { useI18n } from '../i18n';
import { ErrorLine, RefreshButton } from './parts';
import { useAdminList } from './useAdminList';

export interface NewsForm {
    tag: string;
    title: string;
    body: string;
    isPublished: boolean;
}

export const emptyNewsForm = (): NewsForm => ({ tag: '', title: '', body: '', isPublished: false });

export function AdminNewsTab({ accessToken }: { accessToken: string }) {
    const { t } = useI18n();
    const list = useAdminList(() => adminListNews(accessToken), [accessToken]);
    const [form, setForm] = useState<NewsForm>(emptyNewsForm);
    const [editingId, setEditingId] = useState<number | null>(null);
    const [editorOpen, setEditorOpen] = useState(false);

    const field = <K extends keyof NewsForm>(key: K, value: NewsForm[K]) => setForm((f) => ({ ...f, [key]: value }));

    const create = () => {
        setEditingId(null);
        setForm(emptyNewsForm());
        setEditorOpen(true);
    };
    const edit = (item: NewsRow) => {
        setForm({ tag: item.tag, title: item.title, body: item.body, isPublished: item.is_published });
        setEditingId(item.id);
        setEditorOpen(true);
    };
    const save = () => {
        const { tag, title, body, isPublished } = form;
        void list.act(
            () =>
                editingId !== null
                    ? adminUpdateNews(accessToken, editingId, tag, title, body, isPublished)
                    : adminCreateNews(accessToken, tag, title, body, isPublished),
            () => {
                setEditorOpen(false);
                setForm(emptyNewsForm());
            },
        );
    };
    const remove = (item: NewsRow) => {
        if (!window.confirm(t('adminDeleteNewsConfirm'))) return;
        void list.act(() => adminDeleteNews(accessToken, item.id));
    };

    const items = Array.isArray(list.data) ? list.data : [];
    return (
        <div className="admin-tab">
            <div className="admin-toolbar">
                <SoundButton size="sm" onClick={create}>
                    <Plus size={14} aria-hidden />
                    {t('adminNewsCreate')}
                </SoundButton>
                <RefreshButton loading={list.loading} onClick={list.reload} />
            </div>
            <ErrorLine text={list.error} />
            {editorOpen && (
                <div className="news-editor" data-testid="news-editor">
                    <input className="input input-plain" value={form.tag} placeholder={t('adminNewsTag')} aria-label={t('adminNewsTag')} onChange={(e) => field('tag', e.target.value)} />
                    <input className="input input-plain" value={form.title} placeholder={t('adminNewsTitle')} aria-label={t('adminNewsTitle')} onChange={(e) => field('title', e.target.value)} />
                    <textarea className="input input-plain news-body-input" rows={4} value={form.body} placeholder={t('adminNewsBody')} aria-label={t('adminNewsBody')} onChange={(e) => field('body', e.target.value)} />
                    <div className="row-between">
                        <label className="checkbox">
                            <input type="checkbox" checked={form.isPublished} onChange={(e) => field('isPublished', e.target.checked)} />
                            {t('adminNewsPublished')}
                        </label>
                        <div className="news-editor-buttons">
                            <SoundButton variant="outline" size="sm" onClick={() => setEditorOpen(false)}>
                                {t('adminCancel')}
                            </SoundButton>
                            <SoundButton size="sm" onClick={save}>
                                {t('adminSave')}
                            </SoundButton>
                        </div>
                    </div>
                </div>
            )}
            <div className="news-list">
                {items.map((item) => (
                    <article key={item.id} className="news-card" data-news={item.id}>
                        <div className="news-card-main">
                            <div className="news-meta">
                                <span className="news-tag">{item.tag}</span>
                                <span className={item.is_published ? 'news-published' : 'news-draft'}>
                                    {item.is_published ? t('adminPublished') : t('adminDraft')}
                                </span>
                            </div>
                            <h3 className="news-title">{item.title}</h3>
                            <p className="news-body">{item.body}</p>
                        </div>
                        <div className="admin-actions">
                            <SoundButton variant="ghost" size="icon-sm" aria-label={item.title} data-tooltip={item.title} data-tooltip-side="left" onClick={() => edit(item)}>
                                <Pencil size={15} />
                            </SoundButton>
                            <SoundButton variant="ghost" size="icon-sm" className="danger-icon" aria-label={t('adminDelete')} data-tooltip={t('adminDelete')} data-tooltip-side="left" onClick={() => remove(item)}>
                                <Trash2 size={15} />
                            </SoundButton>
                        </div>
                    </article>
                ))}
            </div>
        </div>
    );
}
