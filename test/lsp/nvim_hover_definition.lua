-- Neovim's own LSP client against om-lsp-server: hover on the @Cache of
-- `om.object @Cache(...)` in examples/soc.mlir, then go to its definition.
-- Run as: OM_LSP_SERVER=... OM_LSP_OUT=... nvim --headless --clean \
--   -c 'luafile nvim_hover_definition.lua' examples/soc.mlir
-- It writes the hover text and the cursor after go-to-definition to
-- $OM_LSP_OUT and exits; a non-zero status means the server did not answer.
local out = assert(io.open(os.getenv('OM_LSP_OUT'), 'w'))
local function finish(ok, message)
  out:write(message, '\n')
  out:close()
  vim.cmd(ok and 'qall!' or 'cquit!')
end

local buf = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({
  name = 'om-lsp-server',
  cmd = { os.getenv('OM_LSP_SERVER') },
  root_dir = vim.fn.getcwd(),
})
if not client or not vim.lsp.buf_attach_client(buf, client) then
  finish(false, 'could not start the server')
end
if not vim.wait(10000, function()
  local c = vim.lsp.get_client_by_id(client)
  return c and c.initialized
end, 20) then
  finish(false, 'the server did not initialize')
end

-- The cursor on the C of `om.object @Cache(`.
local line = vim.fn.search('om.object @Cache(', 'w')
local col = vim.fn.getline(line):find('@Cache') -- 1-based: at '@'
vim.api.nvim_win_set_cursor(0, { line, col })

local params = vim.lsp.util.make_position_params()
local replies = vim.lsp.buf_request_sync(buf, 'textDocument/hover', params,
  10000)
local hover
for _, reply in pairs(replies or {}) do
  if reply.result then
    hover = reply.result.contents.value
  end
end
if not hover then
  finish(false, 'no hover')
end
out:write('hover: ', hover, '\n')

vim.lsp.buf.definition()
if not vim.wait(10000, function()
  return vim.api.nvim_win_get_cursor(0)[1] ~= line
end, 20) then
  finish(false, 'go-to-definition did not move the cursor')
end
local cursor = vim.api.nvim_win_get_cursor(0)
finish(true, string.format('definition: %d:%d %s', cursor[1], cursor[2],
  vim.fn.getline(cursor[1])))
